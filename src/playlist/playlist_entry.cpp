/*
 * Implements TPlaylistEntry's allocation, identity, construction, file lookup, copying and
 * conversion to and from the 580-byte kvl record. Records come from a shared TEntryPool unless an
 * address sanitizer is active. adoptTexts fills an entry's unset Artist, Title, Album, Genre and
 * FileName texts from one TextArena run, and the destructor hands them back in one GiveAll call.
 * writeRecord zeroes the record and places each field at its TPlaylistRecord offset. fromBytes
 * reads those offsets back and clamps each length byte to its field's capacity.
 */
#include "playlist/playlist_entry.h"

#include "app/media_catalogue.h"
#include "playlist/dos_time.h"
#include "playlist/entry_pool.h"
#include "playlist/text_arena.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/stat.h>

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolRecords = false; // the sanitizer watches each record on the heap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PoolRecords = false;
#else
constexpr bool PoolRecords = true;
#endif
#else
constexpr bool PoolRecords = true;
#endif

TEntryPool& Pool() {
    // Never destroyed: records held by static objects may be freed after main.
    static TEntryPool* pool = new TEntryPool(sizeof(TPlaylistEntry));
    return *pool;
}

} // namespace

// The size test sends anything other than an exact TPlaylistEntry, such as a larger derived type,
// to the global heap. operator delete repeats the same test, so each block goes back to the
// allocator it came from.
void* TPlaylistEntry::operator new(std::size_t size) {
    if (!PoolRecords || size != sizeof(TPlaylistEntry))
        return ::operator new(size);
    return Pool().Take();
}

void TPlaylistEntry::operator delete(void* p, std::size_t size) noexcept {
    if (!PoolRecords || size != sizeof(TPlaylistEntry))
        ::operator delete(p);
    else
        Pool().Give(p);
}

// Does nothing when pooling is off, because the global heap has nothing to reserve.
void TPlaylistEntry::ReserveRecords(std::size_t count) {
    if (PoolRecords)
        Pool().Reserve(count);
}

// The counter starts at 1, so 0 is never a serial. Relaxed ordering is enough because only
// uniqueness matters, not ordering against other memory.
uint64_t TPlaylistEntry::NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Passing the result through a ShortText<4> makes it exactly what the record's Ext field can hold;
// for example ".flac" comes back as ".fla".
QString TPlaylistEntry::ExtOf(const QString& fileName) {
    // The catalogue's rule ("/" separates folders; "\\" is part of a name here).
    ShortText<4> cut;
    cut.set(ExtensionOf(fileName));
    return cut.get();
}

std::unique_ptr<TPlaylistEntry> TPlaylistEntry::FromFileName(const QString& fileName) {
    auto e = std::make_unique<TPlaylistEntry>();
    e->setFileName(fileName);
    return e;
}

std::unique_ptr<TPlaylistEntry>
TPlaylistEntry::FromFields(const QString& artist, const QString& title, const QString& album,
                           const QString& genre, const QString& year, const QString& track,
                           const QString& fileName, const QString& ext, int32_t length,
                           int32_t size, int32_t date, bool inArchive, bool tagsRead, bool played) {
    auto e = std::make_unique<TPlaylistEntry>();
    e->Artist.set(artist);
    e->Title.set(title);
    e->Album.set(album);
    e->Genre.set(genre);
    e->Year.set(year);
    e->Track.set(track);
    // setName rather than setFileName, so Ext keeps the caller's value instead of one derived from
    // the name.
    e->setName(fileName);
    e->Ext.set(ext);
    e->Length = length;
    e->Size = size;
    e->Date = date;
    e->InArchive = inArchive ? 1 : 0;
    e->TagsRead = tagsRead ? 1 : 0;
    e->Played = played ? 1 : 0;
    return e;
}

void TPlaylistEntry::LookUpFileFacts() {
    // An entry that already has both size and date, or lives inside an archive, needs no stat. If
    // stat fails or the name is not a regular file, both fields stay 0 and the next call tries
    // again.
    if ((Size != 0 && Date != 0) || InArchive)
        return;
    // One stat, no date objects: lists of thousands of names pass here.
    struct stat st {};
    if (::stat(QFile::encodeName(fileName()).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Size is 32-bit, so a 3 GiB file is recorded as 2147483647.
        Size = int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
        Date = DosDateTimeFromUnix(st.st_mtime);
    }
}

void TPlaylistEntry::setFileName(const QString& name) {
    setName(name);
    Ext.set(ExtOf(name));
}

void TPlaylistEntry::setName(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    FileName.setUtf8(utf8);
    // For a 300-byte UTF-8 name, FileName holds what fits in 255 bytes and LongName keeps the
    // whole name, which fileName() then prefers. A name that fits clears any earlier LongName.
    LongName = utf8.size() > FileName.Capacity ? name : QString();
}

// Serial is not in the initializer list, so the copy takes a fresh one from its default
// initializer. The five texts go through adoptTexts, so the copy's texts share one run.
TPlaylistEntry::TPlaylistEntry(const TPlaylistEntry& other)
    : Length(other.Length), Size(other.Size), Date(other.Date), Year(other.Year),
      Track(other.Track), Ext(other.Ext), InArchive(other.InArchive), TagsRead(other.TagsRead),
      Played(other.Played), LongName(other.LongName) {
    adoptTexts({other.Artist.view(), other.Title.view(), other.Album.view(), other.Genre.view(),
                other.FileName.view()});
}

TPlaylistEntry::~TPlaylistEntry() {
    // The texts of a loaded entry lie side by side in one chunk: given back
    // together, they cost one count instead of five (a long list is freed at close).
    char* pieces[16];
    int n = 0;
    for (TEntryTextCore* f :
         {static_cast<TEntryTextCore*>(&Artist), static_cast<TEntryTextCore*>(&Title),
          static_cast<TEntryTextCore*>(&Album), static_cast<TEntryTextCore*>(&Genre),
          static_cast<TEntryTextCore*>(&FileName)})
        n += f->detach(pieces + n, int(std::size(pieces)) - n);
    TextArena::GiveAll(pieces, n);
}

// Serial is const and left alone, so an assigned-to entry keeps its identity. The self check keeps
// the text fields from being assigned onto themselves.
TPlaylistEntry& TPlaylistEntry::operator=(const TPlaylistEntry& other) {
    if (this == &other)
        return *this;
    Artist = other.Artist;
    Title = other.Title;
    Album = other.Album;
    Genre = other.Genre;
    FileName = other.FileName;
    Length = other.Length;
    Size = other.Size;
    Date = other.Date;
    Year = other.Year;
    Track = other.Track;
    Ext = other.Ext;
    InArchive = other.InArchive;
    TagsRead = other.TagsRead;
    Played = other.Played;
    LongName = other.LongName;
    return *this;
}

bool TPlaylistEntry::operator==(const TPlaylistEntry& o) const {
    return Artist == o.Artist && Title == o.Title && Album == o.Album && Genre == o.Genre &&
           FileName == o.FileName && Length == o.Length && Size == o.Size && Date == o.Date &&
           Year == o.Year && Track == o.Track && Ext == o.Ext && InArchive == o.InArchive &&
           TagsRead == o.TagsRead && Played == o.Played && LongName == o.LongName;
}

// The first pass sizes a piece only for a non-empty text whose field is still unset, so a single
// TakeRun serves them all. In the second pass a field that already holds text is overwritten
// through store, even with an empty text. An unset field given an empty text stays unset.
void TPlaylistEntry::adoptTexts(const QByteArrayView (&texts)[5]) {
    TEntryTextCore* fields[5] = {&Artist, &Title, &Album, &Genre, &FileName};
    constexpr int capacities[5] = {decltype(Artist)::Capacity, decltype(Title)::Capacity,
                                   decltype(Album)::Capacity, decltype(Genre)::Capacity,
                                   decltype(FileName)::Capacity};
    std::size_t sizes[5];
    int slot[5];
    int count = 0;
    for (int i = 0; i < 5; ++i) {
        slot[i] = -1;
        if (!texts[i].isEmpty() && fields[i]->unset()) {
            slot[i] = count;
            sizes[count++] = std::size_t(EntryTextPiece::Head + texts[i].size());
        }
    }
    char* pieces[5];
    if (count)
        TextArena::TakeRun(sizes, count, pieces);
    for (int i = 0; i < 5; ++i) {
        if (slot[i] < 0) {
            if (!fields[i]->unset())
                fields[i]->store(texts[i], capacities[i]);
            continue;
        }
        char* p = pieces[slot[i]];
        // Cap and Len are both the text's length, so each adopted piece is exactly as large as its
        // text and has no spare room.
        const auto n = char(uint8_t(texts[i].size()));
        p[EntryTextPiece::Flags] = 0;
        p[EntryTextPiece::Cap] = n;
        p[EntryTextPiece::Len] = n;
        std::memcpy(p + EntryTextPiece::Head, texts[i].data(), std::size_t(texts[i].size()));
        fields[i]->adopt(p);
    }
}

QByteArray TPlaylistEntry::toBytes() const {
    // The buffer starts uninitialized; writeRecord fills all RecordSize bytes.
    QByteArray out(RecordSize, Qt::Uninitialized);
    writeRecord(out.data());
    return out;
}

namespace {
// A text into its fixed field: length byte, bytes, zeros up to the capacity.
void PutText(char* out, std::size_t offset, QByteArrayView text) {
    // Relies on the record already being zeroed by writeRecord and on the view not exceeding the
    // field's capacity; only the length byte and the text bytes are written.
    out[offset] = char(uint8_t(text.size()));
    std::memcpy(out + offset + 1, text.data(), std::size_t(text.size()));
}

// A stored text as held: its length byte limited to the field's capacity.
QByteArrayView TextAt(const char* data, std::size_t offset, int capacity) {
    // A stored length byte of 200 in Genre, whose capacity is 40, yields a 40-byte view.
    return {data + offset + 1, std::min<int>(uint8_t(data[offset]), capacity)};
}
} // namespace

void TPlaylistEntry::writeRecord(char* out) const {
    // Bytes after a text and the padding bytes carry no meaning: zeros. Through
    // the library's memset: the inline "rep stos" the compiler makes for a
    // constant 580 bytes costs several times more on many processors.
    std::size_t n = RecordSize;
    // The empty asm makes n opaque to the optimizer, so memset is emitted as a library call rather
    // than expanded inline.
    asm("" : "+r"(n));
    std::memset(out, 0, n);
    PutText(out, offsetof(TPlaylistRecord, Artist), Artist.view());
    PutText(out, offsetof(TPlaylistRecord, Title), Title.view());
    PutText(out, offsetof(TPlaylistRecord, Album), Album.view());
    PutText(out, offsetof(TPlaylistRecord, Genre), Genre.view());
    PutText(out, offsetof(TPlaylistRecord, Year), Year.view());
    PutText(out, offsetof(TPlaylistRecord, Track), Track.view());
    PutText(out, offsetof(TPlaylistRecord, FileName), FileName.view());
    PutText(out, offsetof(TPlaylistRecord, Ext), Ext.view());
    // qToLittleEndian writes four bytes at any offset, so the unaligned record positions need no
    // special handling.
    qToLittleEndian(Length, out + offsetof(TPlaylistRecord, Length));
    qToLittleEndian(Size, out + offsetof(TPlaylistRecord, Size));
    qToLittleEndian(Date, out + offsetof(TPlaylistRecord, Date));
    out[offsetof(TPlaylistRecord, InArchive)] = char(InArchive);
    out[offsetof(TPlaylistRecord, TagsRead)] = char(TagsRead);
    out[offsetof(TPlaylistRecord, Played)] = char(Played);
}

bool TPlaylistEntry::fromBytes(const char* data, qsizetype size) {
    // Input shorter than one record returns false and leaves every field of the entry unchanged.
    if (size < RecordSize)
        return false;
    // A length byte beyond its field's capacity is clamped (it would read past the field).
    adoptTexts({TextAt(data, offsetof(TPlaylistRecord, Artist), Artist.Capacity),
                TextAt(data, offsetof(TPlaylistRecord, Title), Title.Capacity),
                TextAt(data, offsetof(TPlaylistRecord, Album), Album.Capacity),
                TextAt(data, offsetof(TPlaylistRecord, Genre), Genre.Capacity),
                TextAt(data, offsetof(TPlaylistRecord, FileName), FileName.Capacity)});
    // Year, Track and Ext are short fixed ShortText fields and are copied directly rather than
    // adopted.
    Year.setUtf8(TextAt(data, offsetof(TPlaylistRecord, Year), Year.Capacity));
    Track.setUtf8(TextAt(data, offsetof(TPlaylistRecord, Track), Track.Capacity));
    Ext.setUtf8(TextAt(data, offsetof(TPlaylistRecord, Ext), Ext.Capacity));
    Length = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Length));
    Size = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Size));
    Date = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Date));
    InArchive = data[offsetof(TPlaylistRecord, InArchive)] ? 1 : 0;
    TagsRead = data[offsetof(TPlaylistRecord, TagsRead)] ? 1 : 0;
    Played = data[offsetof(TPlaylistRecord, Played)] ? 1 : 0;
    // The record holds at most 255 name bytes; AddKvlRecords restores a longer name afterwards
    // through ApplyKvlLongName.
    LongName.clear();
    return true;
}
