// The Vorbis comment block of Ogg Vorbis files and their stream facts. The
// comment packet is taken to end on the second page; writing re-laces that
// page, recomputes its checksum and swaps the file through a "~" sibling.
#pragma once

#include "tags/byte_source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class TOggVorbis {
public:
    int64_t FileSize = 0;
    int ChannelModeID = 0;
    int SampleRate = 0;
    int BitRateNominal = 0; // kbit/s
    uint32_t Samples = 0;   // granule position of the last page, low 32 bits
    int64_t ID3v2Size = 0;
    QString Title;
    QString Artist;
    QString Album;
    int Track = 0; // 0..255
    QString Date;
    QString Genre;
    QString Comment;
    QString Composer;
    QString Lyrics;
    QString Url;
    QString Rights;
    QString Vendor;
    uint8_t Version = 0;
    uint32_t SerialNumber = 0;
    QStringList ExtraFields; // "NAME=value" for every comment outside the field table

    // The comment names this class knows, in writing order.
    static const std::array<const char*, 13> FieldNames;

    double Duration() const; // seconds
    int BitRate() const;     // average kbit/s
    bool Valid() const;

    void ResetTag();
    bool ReadTag(const QString& fileName);
    bool ReadFrom(const TByteSource& source);
    bool WriteTag(const QString& fileName) const;
    bool RemoveTag(const QString& fileName);

    // The comment packet WriteTag writes, without the framing byte.
    QByteArray BuildCommentBlock(const QByteArray& vendor) const;
};
