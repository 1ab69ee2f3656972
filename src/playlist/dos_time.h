// File times in the packed DOS form used by entries: date in the high 16
// bits, time (2-second steps) in the low 16 bits, local time.
#pragma once

#include <QDateTime>

#include <cstdint>
#include <ctime>

int32_t DosDateTimeFromUnix(time_t seconds);
int32_t DosDateTimeOf(const QDateTime& when);
QDateTime DateTimeFromDos(int32_t packed);
