// Tags and length of an MP3 file from its headers alone: the ID3v2 text
// frames (or the ID3v1 tag when there is no ID3v2 text) and the length from
// the first frames. The fields come out as the decoder's tag formatting gives
// them ("%ARTI" and friends), so the tag reader shows the same texts without
// opening a decoding channel per file. Anything this reader is not sure to
// read alike (unsynchronised or compressed frames, APE tags, short files...)
// gives nullopt, and the caller opens the file with the decoder instead.
#pragma once

#include <QString>

#include <optional>

struct TMp3HeaderTags {
    double seconds = 0;
    QString artist, title, album, genre, year, track;
};

// Only names ending in ".mp3", ".mp2" or ".mp1" (any case) are read.
std::optional<TMp3HeaderTags> ReadMp3HeaderTags(const QString& fileName);
