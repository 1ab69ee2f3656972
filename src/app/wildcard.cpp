#include "app/wildcard.h"

#include <QStringList>

namespace {

// Does `part` match `name` at `pos`, with "?" matching any character?
bool PartMatchesAt(const QString& part, const QString& name, qsizetype pos) {
    if (pos < 0 || pos + part.size() > name.size())
        return false;
    for (qsizetype i = 0; i < part.size(); ++i)
        if (part[i] != u'?' && part[i] != name[pos + i])
            return false;
    return true;
}

} // namespace

bool WildcardMatch(const QString& maskIn, const QString& nameIn, bool ignoreCase) {
    QString mask = ignoreCase ? maskIn.toUpper() : maskIn;
    const QString name = ignoreCase ? nameIn.toUpper() : nameIn;
    if (mask == name)
        return true;
    while (mask.contains(QLatin1String("**")))
        mask.replace(QLatin1String("**"), QLatin1String("*"));
    if (mask == u"*")
        return true;

    const QStringList parts = mask.split(u'*');
    if (parts.size() == 1)
        return mask.size() == name.size() && PartMatchesAt(mask, name, 0);

    // The head must match the start, the tail the end; the middle parts are
    // found left to right in between.
    const QString& head = parts.first();
    const QString& tail = parts.last();
    if (!PartMatchesAt(head, name, 0))
        return false;
    qsizetype pos = head.size();
    for (qsizetype p = 1; p + 1 < parts.size(); ++p) {
        const QString& part = parts[p];
        qsizetype at = pos;
        while (at + part.size() <= name.size() && !PartMatchesAt(part, name, at))
            ++at;
        if (at + part.size() > name.size())
            return false;
        pos = at + part.size();
    }
    const qsizetype tailPos = name.size() - tail.size();
    return tailPos >= pos && PartMatchesAt(tail, name, tailPos);
}
