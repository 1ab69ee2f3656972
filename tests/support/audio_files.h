// Sound files for tests that play real files: a sine WAV to play, and the
// loudest sample of what SDL's disk driver wrote.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

inline void WriteSineWav(const QString& path, double seconds, double hz = 440) {
    const int rate = 44100;
    const int frames = int(seconds * rate);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
            int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    QByteArray h;
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    h.append("data");
    u32(dataBytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(h);
    f.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

// The loudest 16-bit sample of a raw output file from byte `from` on (-1: no such output).
inline int OutputPeakOf(const QString& path, qint64 from = 0) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return -1;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    int peak = 0;
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}
