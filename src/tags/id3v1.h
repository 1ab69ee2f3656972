// The 128-byte ID3v1 / ID3v1.1 trailer at the end of a file.
#pragma once

#include "tags/byte_source.h"

#include <QString>

#include <cstdint>

class TID3v1 {
public:
    bool Exists = false;
    uint8_t VersionID = 1; // 1 = ID3v1.0, 2 = ID3v1.1 (with track number)
    QString Title;         // at most 30 bytes
    QString Artist;        // at most 30 bytes
    QString Album;         // at most 30 bytes
    QString Year;          // at most 4 bytes
    QString Comment;       // at most 30 bytes (28 with a track number)
    uint8_t Track = 0;     // 0 = none
    uint8_t GenreID = 255; // 255 = none

    static constexpr int TagSize = 128;

    // The genre table's name for GenreID, empty when it is 148 or above.
    QString Genre() const;

    // Setters trim blanks on the right and cut to the field's byte size.
    void SetTitle(const QString& text);
    void SetArtist(const QString& text);
    void SetAlbum(const QString& text);
    void SetYear(const QString& text);
    void SetComment(const QString& text);

    void ResetTag();
    bool ReadTag(const QString& fileName);
    bool ReadFrom(const TByteSource& source);
    bool WriteTag(const QString& fileName) const;
    bool RemoveTag(const QString& fileName);

    // The trailer as written by WriteTag.
    QByteArray Build() const;
};
