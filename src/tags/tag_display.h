// How the tag editor shows lengths, sizes and the Vorbis vendor text.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// "m:ss" (3:25, 0:05); from one hour on "h:mm:ss".
QString OggLengthText(double seconds);
// "%d:%2.2d.%3.3d", from one hour on "%d:%2.2d:%2.2d.%3.3d".
QString WmaLengthText(int64_t milliseconds);
// Whole seconds as "mm:ss" (minutes not wrapped); empty when they round to 0.
QString WavDurationText(double seconds);
// 1234567 → "1,234,567".
QString ThousandsText(int64_t value);
// The vendor over two lines: whole on the first when it has at most 24
// characters; else split at the last blank at or before the 30th character
// (the first blank when none comes that early), the second line cut to 30.
std::pair<QString, QString> SplitVendor(const QString& vendor);
