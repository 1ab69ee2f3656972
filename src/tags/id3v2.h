// The ID3v2 block at the start of a file: the sixteen frames this player knows
// are read from versions 2.2, 2.3 and 2.4, and written back as version 2.3.0.
#pragma once

#include "tags/byte_source.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TID3v2 {
public:
    bool Exists = false;
    uint8_t VersionID = 0;
    int64_t Size = 0; // whole tag, header and footer included; 0 when it exceeds the file
    QString Title;
    QString Artist;
    QString Album;
    uint16_t Track = 0;
    QString TrackString;
    QString Year;
    QString Genre;
    QString Comment;
    QString Composer;
    QString Encoder;
    QString Rights;
    QString Language;
    QString Link;
    QString OriginalArtist;

    // Frames in write order; index i names the same frame in both columns.
    static constexpr int FrameCount = 16;
    static const std::array<const char*, FrameCount> FrameIds;   // version 2.3/2.4
    static const std::array<const char*, FrameCount> FrameIds22; // version 2.2

    static constexpr int64_t PaddedSize = 4096;

    // Setters trim blanks on both sides.
    void SetTitle(const QString& text);
    void SetArtist(const QString& text);
    void SetAlbum(const QString& text);
    void SetYear(const QString& text);
    void SetGenre(const QString& text);
    void SetComment(const QString& text);
    void SetComposer(const QString& text);
    void SetEncoder(const QString& text);
    void SetRights(const QString& text);
    void SetLanguage(const QString& text);
    void SetLink(const QString& text);
    void SetOriginalArtist(const QString& text);
    void SetTrack(uint16_t track) { Track = track; }

    void ResetTag();
    bool ReadTag(const QString& fileName);
    bool ReadFrom(const TByteSource& source);
    bool WriteTag(const QString& fileName) const;
    bool RemoveTag(const QString& fileName);

    // Header and frames of the tag WriteTag writes, without padding.
    QByteArray BuildFrames() const;
    // The total size of an existing tag as its header states it (footer
    // included), 0 when the source starts with no ID3v2 header.
    static int64_t DeclaredTagSize(const TByteSource& source);
};
