/*
 * Converts between Unix or Qt times and the packed DOS date-time, both ways through local time; 0
 * stands for no time.
 */
#include "playlist/dos_time.h"

int32_t DosDateTimeFromUnix(time_t seconds) {
    struct tm t {};
    if (!localtime_r(&seconds, &t))
        return 0;
    const int year = t.tm_year + 1900;
    if (year < 1980)
        return (1 << 5 | 1) << 16; // the earliest DOS date, 1980-01-01
    if (year > 2107)
        return 0;
    const uint32_t date = uint32_t((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    // Seconds are stored halved, so 17:30:59 packs as 17<<11 | 30<<5 | 29 and reads back as
    // 17:30:58.
    const uint32_t time = uint32_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    return int32_t(date << 16 | time);
}

int32_t DosDateTimeOf(const QDateTime& when) {
    return when.isValid() ? DosDateTimeFromUnix(time_t(when.toSecsSinceEpoch())) : 0;
}

QDateTime DateTimeFromDos(int32_t packed) {
    const uint32_t v = uint32_t(packed);
    const uint32_t date = v >> 16, time = v & 0xFFFF;
    const QDate d(int(1980 + (date >> 9)), int((date >> 5) & 15), int(date & 31));
    const QTime t(int(time >> 11), int((time >> 5) & 63), int((time & 31) * 2));
    return QDateTime(d, t);
}
