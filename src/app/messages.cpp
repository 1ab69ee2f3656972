/*
 * Looks up named messages in the current language, falling back to the built-in English and then
 * to the name itself.
 */
#include "app/messages.h"

#include "app/language.h"
#include "app/messages_table.h"

QString Msg(const char* name) {
    const QString key = QString::fromLatin1(name);
    // Only a loaded language file reports a missing message; built-in English never does.
    if (auto lang = CurrentLanguage()) {
        if (const QString* t = lang->Message(key))
            return *t;
        const char* def = MessageDefault(name);
        ReportMissingText(QStringLiteral("Messages"), key, def ? QString::fromUtf8(def) : key);
    }
    if (const char* def = MessageDefault(name))
        return QString::fromUtf8(def);
    return key;
}

QString MsgF(const char* name, const QString& arg) {
    QString text = Msg(name);
    // Only the first "%s" is replaced.
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, arg);
    return text;
}
