// Stream facts and basic tags of Windows Media audio files, from their ASF header.
#pragma once

#include "tags/byte_source.h"

#include <QString>

#include <cstdint>

class TWMAfile {
public:
    bool Valid = false;
    int64_t FileSize = 0;
    int ChannelModeID = 0;
    int SampleRate = 0;
    double Duration = 0; // seconds
    int BitRate = 0;     // kbit/s
    QString Title;
    QString Artist;
    QString Album;
    int Track = 0;
    QString Year;
    QString Genre;
    QString Comment;

    void ResetData();
    // false only for input/output failures; Valid tells whether the file is usable.
    bool ReadTag(const QString& fileName);
    bool ReadFrom(const TByteSource& source);
};
