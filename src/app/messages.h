// Named messages: every text the program shows is looked up by its name
// ("SFileNotFound") in the current language; each has an English default here.
#pragma once

#include <QString>

// The text of a named message in the current language (English default when
// the language file lacks it; the name itself when it is unknown).
QString Msg(const char* name);
// Msg(name) with its "%s" replaced by the argument.
QString MsgF(const char* name, const QString& arg);
