// One playlist or library entry. In a kvl file it is a 580-byte record
// (TPlaylistRecord: fixed text fields, padding bytes included); in memory its
// texts are held at their own length (entry_text.h) and the record is made
// only when a kvl file is written (writeRecord) and read back by fromBytes.
// Besides the record's fields an entry has an identity that is never reused,
// and the full name when it does not fit the record's 255-byte name field.
#pragma once

#include "playlist/entry_text.h"
#include "playlist/short_text.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// The layout of one record in a kvl file (numbers little-endian).
struct TPlaylistRecord {
    ShortText<80> Artist;
    ShortText<80> Title;
    ShortText<80> Album;
    ShortText<40> Genre;
    ShortText<8> Year;
    ShortText<8> Track;
    ShortText<255> FileName;
    ShortText<4> Ext;
    uint8_t Pad1 = 0;
    int32_t Length = 0;
    int32_t Size = 0;
    int32_t Date = 0;
    uint8_t InArchive = 0;
    uint8_t TagsRead = 0;
    uint8_t Played = 0;
    uint8_t Pad2 = 0;

    static constexpr int RecordSize = 580;
};

struct TPlaylistEntry {
    TPlaylistEntry() = default;
    // A copy is a new entry: it gets its own serial.
    TPlaylistEntry(const TPlaylistEntry& other);
    TPlaylistEntry& operator=(const TPlaylistEntry& other);
    ~TPlaylistEntry();

    static constexpr int RecordSize = TPlaylistRecord::RecordSize;

    // The record's fields (declared in an order that packs them tight).
    EntryText<80> Artist;
    EntryText<80> Title;
    EntryText<80> Album;
    EntryText<40> Genre;
    EntryText<255> FileName;
    int32_t Length = 0; // seconds; 0 = not known yet, negative = stream
    int32_t Size = 0;   // bytes
    int32_t Date = 0;   // packed DOS date (high 16 bits) and time (low 16 bits)
    ShortText<8> Year;
    ShortText<8> Track;
    ShortText<4> Ext;
    uint8_t InArchive = 0;
    uint8_t TagsRead = 0;
    uint8_t Played = 0;

    // Unique for the life of the process; results of background work are
    // matched to entries by it, never by address.
    const uint64_t Serial = NextSerial();
    // The whole name when it is longer than FileName holds (else empty).
    QString LongName;

    // Makes an entry for a name: FileName set, Ext derived from it.
    static std::unique_ptr<TPlaylistEntry> FromFileName(const QString& fileName);
    // Makes an entry with every field given (the lists' AddEntry calls).
    static std::unique_ptr<TPlaylistEntry> FromFields(const QString& artist, const QString& title,
                                                      const QString& album, const QString& genre,
                                                      const QString& year, const QString& track,
                                                      const QString& fileName, const QString& ext,
                                                      int32_t length, int32_t size, int32_t date,
                                                      bool inArchive, bool tagsRead, bool played);
    // A missing size or date is read from the file (one stat; not for
    // archive members, nor for names that are not files).
    void LookUpFileFacts();
    // "." + extension of the name's file part, lower case, cut to 4 bytes.
    static QString ExtOf(const QString& fileName);

    void setFileName(const QString& name); // setName, and Ext derived from the name
    void setName(const QString& name);     // FileName, and LongName when it does not fit
    // The name to open: the long name when there is one, else FileName.
    QString fileName() const { return LongName.isEmpty() ? FileName.get() : LongName; }
    void setFlag(uint8_t TPlaylistEntry::*flag, bool on) { this->*flag = on ? 1 : 0; }

    QByteArray toBytes() const;
    // The 580 record bytes into `out` (little-endian numbers).
    void writeRecord(char* out) const;
    // Reads one record; flags other than 0 are stored as 1. false when too short.
    bool fromBytes(const char* data, qsizetype size);

    // Same fields and name; the serial is not compared.
    bool operator==(const TPlaylistEntry& o) const;

    static uint64_t NextSerial();

    // Records live in a pool of equal slots (see entry_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Makes room for `count` more records at once (a long list about to be loaded).
    static void ReserveRecords(std::size_t count);

private:
    // Gives unset texts pieces of their own length, carved side by side.
    void adoptTexts(const QByteArrayView (&texts)[5]);
};

static_assert(sizeof(TPlaylistRecord) == 580);
static_assert(offsetof(TPlaylistRecord, Artist) == 0);
static_assert(offsetof(TPlaylistRecord, Title) == 81);
static_assert(offsetof(TPlaylistRecord, Album) == 162);
static_assert(offsetof(TPlaylistRecord, Genre) == 243);
static_assert(offsetof(TPlaylistRecord, Year) == 284);
static_assert(offsetof(TPlaylistRecord, Track) == 293);
static_assert(offsetof(TPlaylistRecord, FileName) == 302);
static_assert(offsetof(TPlaylistRecord, Ext) == 558);
static_assert(offsetof(TPlaylistRecord, Pad1) == 563);
static_assert(offsetof(TPlaylistRecord, Length) == 564);
static_assert(offsetof(TPlaylistRecord, Size) == 568);
static_assert(offsetof(TPlaylistRecord, Date) == 572);
static_assert(offsetof(TPlaylistRecord, InArchive) == 576);
static_assert(offsetof(TPlaylistRecord, TagsRead) == 577);
static_assert(offsetof(TPlaylistRecord, Played) == 578);
static_assert(offsetof(TPlaylistRecord, Pad2) == 579);
