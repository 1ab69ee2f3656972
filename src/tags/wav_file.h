// The header facts of RIFF WAVE files.
#pragma once

#include "tags/byte_source.h"

#include <QString>

#include <cstdint>

class TWAVfile {
public:
    bool Valid = false;
    uint16_t FormatID = 0;
    uint16_t ChannelNumber = 0;
    uint32_t SampleRate = 0;
    uint32_t BytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint32_t SampleNumber = 0; // from a "fact" chunk
    int64_t HeaderSize = 0;
    int64_t FileSize = 0;

    QString Format() const;      // name of FormatID, empty when unknown
    QString ChannelMode() const; // "Unknown", "Mono", "Stereo"
    double Duration() const;     // seconds

    void ResetData();
    bool ReadTag(const QString& fileName);
    bool ReadFrom(const TByteSource& source);
};
