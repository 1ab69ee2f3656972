// Texts of the options window: [Options] of the language file, English
// default given here.
#pragma once

#include "app/language.h"

inline QString OptText(const char* key, const char* english) {
    return LangText(QStringLiteral("Options"), QString::fromLatin1(key),
                    QString::fromUtf8(english));
}
