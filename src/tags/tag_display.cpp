/*
 * Formats durations, grouped numbers and the split Vorbis vendor for the tag editor. Each function
 * works on its own input and needs no shared state.
 */
#include "tags/tag_display.h"

#include <cmath>

QString OggLengthText(double seconds) {
    // Fractions are dropped and negatives become 0. E.g. 205.9 s → 205 → "03:25" → "3:25" once the
    // leading zero is removed.
    const int64_t s = seconds > 0 ? int64_t(seconds) : 0;
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", (long long)(s / 3600),
                                 (long long)(s / 60 % 60), (long long)(s % 60));
    QString text = QString::asprintf("%02lld:%02lld", (long long)(s / 60), (long long)(s % 60));
    if (text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

QString WmaLengthText(int64_t ms) {
    if (ms < 0)
        ms = 0;
    // Hours are not wrapped, and the minutes, seconds and milliseconds come from the same total,
    // e.g. 3723004 ms → "1:02:03.004".
    const long long h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
    if (h > 0)
        return QString::asprintf("%lld:%2.2lld:%2.2lld.%3.3lld", h, m, s, f);
    return QString::asprintf("%lld:%2.2lld.%3.3lld", m, s, f);
}

QString WavDurationText(double seconds) {
    const long long s = std::llround(seconds);
    if (s <= 0)
        return {};
    // Multiplies by about 1/60 instead of dividing. E.g. 3600 s → 60.0000012 → 60, giving "60:00".
    const long long minutes = (long long)(double(s) * 0.016666667);
    return QString::asprintf("%02lld:%02lld", minutes, s % 60);
}

QString ThousandsText(int64_t value) {
    // Grouping works on the digits without the sign. E.g. 1234567 inserts at index 4, then 1 →
    // "1,234,567".
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}

std::pair<QString, QString> SplitVendor(const QString& vendor) {
    if (vendor.size() <= 24)
        return {vendor, {}};
    qsizetype blank = vendor.left(30).lastIndexOf(u' ');
    if (blank < 0)
        blank = vendor.indexOf(u' ');
    if (blank < 0)
        return {{}, vendor.left(30)};
    return {vendor.left(blank), vendor.mid(blank + 1, 30)};
}
