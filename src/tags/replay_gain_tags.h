// ReplayGain values in a file's tags: REPLAYGAIN_* comments (Vorbis, APE),
// ID3v2 TXXX frames, MP4 freeform atoms and, in Opus, R128_*_GAIN (EBU R128
// at -23 LUFS, kept as Q7.8 numbers; turned into the -18 LUFS reference here).
#pragma once

#include <QString>

#include <optional>

struct TReplayGainValues {
    std::optional<double> trackGain, trackPeak; // dB; linear peak (1.0 = full scale)
    std::optional<double> albumGain, albumPeak;
    bool empty() const { return !trackGain && !albumGain; }
};

// Nothing set when the file has no gain or TagLib cannot read it.
TReplayGainValues ReadReplayGain(const QString& fileName);
// Writes the values that are set (others stay as they are).
bool WriteReplayGain(const QString& fileName, const TReplayGainValues& values);

// "-6.53 dB" → -6.53; nothing when the text holds no number.
std::optional<double> ParseGainText(const QString& text);
