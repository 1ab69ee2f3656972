/*
 * Strips the paragraph tags from the main window's time HTML, keeping only the inner text for the
 * mini bar.
 */
#include "desktop/mini_texts.h"

#include <QRegularExpression>

QString MiniProgressText(const QString& timeHtml) {
    static const QRegularExpression tags(QStringLiteral(R"(<p(\s+align\s*=\s*"?\w*"?)?\s*>|</p>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = timeHtml;
    return text.remove(tags);
}
