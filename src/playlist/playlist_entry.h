// The 580-byte record of one playlist or library entry. Its memory layout is
// the layout of a record in a kvl file, padding bytes included.
#pragma once

#include "playlist/short_text.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

struct TPlaylistEntry {
    ShortText<80> Artist;
    ShortText<80> Title;
    ShortText<80> Album;
    ShortText<40> Genre;
    ShortText<8> Year;
    ShortText<8> Track;
    ShortText<255> FileName;
    ShortText<4> Ext;
    uint8_t Pad1 = 0;
    int32_t Length = 0; // seconds; 0 = not known yet, negative = stream
    int32_t Size = 0;   // bytes
    int32_t Date = 0;   // packed DOS date (high 16 bits) and time (low 16 bits)
    uint8_t InArchive = 0;
    uint8_t TagsRead = 0;
    uint8_t Played = 0;
    uint8_t Pad2 = 0;

    static constexpr int RecordSize = 580;

    // Makes an entry for a name: FileName set, Ext derived from it.
    static std::unique_ptr<TPlaylistEntry> FromFileName(const QString& fileName);
    // "." + extension of the name's file part, lower case, cut to 4 bytes.
    static QString ExtOf(const QString& fileName);

    void setFileName(const QString& name); // also derives Ext
    void setFlag(uint8_t TPlaylistEntry::*flag, bool on) { this->*flag = on ? 1 : 0; }

    QByteArray toBytes() const;
    // Reads one record; flags other than 0 are stored as 1. false when too short.
    bool fromBytes(const char* data, qsizetype size);

    bool operator==(const TPlaylistEntry&) const = default;
};

static_assert(sizeof(TPlaylistEntry) == 580);
static_assert(offsetof(TPlaylistEntry, Artist) == 0);
static_assert(offsetof(TPlaylistEntry, Title) == 81);
static_assert(offsetof(TPlaylistEntry, Album) == 162);
static_assert(offsetof(TPlaylistEntry, Genre) == 243);
static_assert(offsetof(TPlaylistEntry, Year) == 284);
static_assert(offsetof(TPlaylistEntry, Track) == 293);
static_assert(offsetof(TPlaylistEntry, FileName) == 302);
static_assert(offsetof(TPlaylistEntry, Ext) == 558);
static_assert(offsetof(TPlaylistEntry, Pad1) == 563);
static_assert(offsetof(TPlaylistEntry, Length) == 564);
static_assert(offsetof(TPlaylistEntry, Size) == 568);
static_assert(offsetof(TPlaylistEntry, Date) == 572);
static_assert(offsetof(TPlaylistEntry, InArchive) == 576);
static_assert(offsetof(TPlaylistEntry, TagsRead) == 577);
static_assert(offsetof(TPlaylistEntry, Played) == 578);
static_assert(offsetof(TPlaylistEntry, Pad2) == 579);
