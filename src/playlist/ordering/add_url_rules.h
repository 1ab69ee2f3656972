// What "Add Url" does with the typed text: refuse it with a named message, or
// give the address to add ("http://" put in front when no scheme was typed).
#pragma once

#include <QString>

struct TAddUrlCheck {
    enum Result { Add, EnterUrl, InvalidUrl };
    Result result;
    QString address; // the address to add (Add) or to name in the message (InvalidUrl)
};

TAddUrlCheck CheckAddUrl(const QString& typed);
// An absolute, well-formed address with a host.
bool IsWellFormedAddress(const QString& address);
