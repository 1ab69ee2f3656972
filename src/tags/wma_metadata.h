// Reading and writing the attributes of Windows Media files. The attributes
// live in the ASF header's Content Description object (Title, Author,
// Copyright, Description) and Extended Content Description object (the "WM/"
// names); writing rebuilds the header and swaps the file through a "~" sibling.
#pragma once

#include <QString>

#include <cstdint>

struct TTagsData {
    QString Encoder; // each of these short texts holds at most 255 bytes
    QString SDKVersion;
    QString Genre;
    QString Artist;
    QString Title;
    QString Album;
    QString Composer;
    QString Url;
    QString Track;
    QString Year;
    QString Rights;
    QString Comments;
    QString Lyrics;
    uint32_t BitRate = 0;
    int64_t Duration = 0; // milliseconds
    int64_t FileSize = 0;
    bool VBR = false;
};

class TWmaMetadataEditor {
public:
    // Reads the attributes; remembers the file for WriteWmaTags.
    bool ReadWmaTags(const QString& fileName, TTagsData& data);
    // Writes the twelve text attributes to the file of the last ReadWmaTags:
    // an existing attribute is modified, a missing one is added as a string.
    bool WriteWmaTags(const TTagsData& data);

    QString FileName() const { return fileName_; }

    // The attribute reading on any bytes (no file remembered).
    static bool ReadFrom(const class TByteSource& source, TTagsData& data);

private:
    QString fileName_;
};
