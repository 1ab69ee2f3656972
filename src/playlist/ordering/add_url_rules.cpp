/*
 * Turns the typed Add Url text into a verdict: nothing usable, an address that fails a strict
 * parse, or the address to add.
 */
#include "playlist/ordering/add_url_rules.h"

#include <QUrl>

bool IsWellFormedAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

TAddUrlCheck CheckAddUrl(const QString& typed) {
    if (typed.isEmpty() || typed == QLatin1String("http://") || typed == QLatin1String("https://"))
        return {TAddUrlCheck::EnterUrl, QString()};
    QString address = typed;
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    if (!IsWellFormedAddress(address))
        return {TAddUrlCheck::InvalidUrl, address};
    return {TAddUrlCheck::Add, address};
}
