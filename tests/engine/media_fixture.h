// Small media files made at test time with sox.
#pragma once

#include "support/child_process.h"

#include <QString>
#include <QStringList>

// A 16-bit sine WAV of the given length, channels and frequency at half scale.
inline bool MakeSine(const QString& path, double seconds, int channels, int hz, int rate = 44100) {
    const int code =
        RunChild("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                         "16", path, "synth", QString::number(seconds), "sine", QString::number(hz),
                         "vol", "0.5"});
    return code == 0;
}
