#include "playlist/playlist_entry.h"

#include "app/media_catalogue.h"
#include "playlist/dos_time.h"
#include "playlist/entry_pool.h"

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

bool IsLittleEndianHost() {
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian;
}
} // namespace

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

void TPlaylistEntry::ReserveRecords(std::size_t count) {
    if (PoolRecords)
        Pool().Reserve(count);
}

uint64_t TPlaylistEntry::NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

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
    if ((Size != 0 && Date != 0) || InArchive)
        return;
    // One stat, no date objects: lists of thousands of names pass here.
    struct stat st {};
    if (::stat(QFile::encodeName(fileName()).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        Size = int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
        Date = DosDateTimeFromUnix(st.st_mtime);
    }
}

void TPlaylistEntry::setFileName(const QString& name) {
    setName(name);
    Ext.set(ExtOf(name));
}

void TPlaylistEntry::setName(const QString& name) {
    FileName.setUtf8(name.toUtf8());
    LongName = name.toUtf8().size() > FileName.Capacity ? name : QString();
}

QByteArray TPlaylistEntry::toBytes() const {
    QByteArray out(RecordSize, Qt::Uninitialized);
    writeRecord(out.data());
    return out;
}

void TPlaylistEntry::writeRecord(char* out) const {
    static_assert(std::is_trivially_copyable_v<TPlaylistRecord>);
    std::memcpy(out, static_cast<const TPlaylistRecord*>(this), RecordSize);
    if (!IsLittleEndianHost()) {
        qToLittleEndian(Length, out + offsetof(TPlaylistRecord, Length));
        qToLittleEndian(Size, out + offsetof(TPlaylistRecord, Size));
        qToLittleEndian(Date, out + offsetof(TPlaylistRecord, Date));
    }
}

bool TPlaylistEntry::fromBytes(const char* data, qsizetype size) {
    if (size < RecordSize)
        return false;
    std::memcpy(static_cast<void*>(static_cast<TPlaylistRecord*>(this)), data, RecordSize);
    LongName.clear();
    if (!IsLittleEndianHost()) {
        Length = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Length));
        Size = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Size));
        Date = qFromLittleEndian<int32_t>(data + offsetof(TPlaylistRecord, Date));
    }
    // Length bytes beyond capacity would read past a field: clamp them.
    auto clampLen = [](auto& t) {
        if (t.len > t.Capacity)
            t.len = uint8_t(t.Capacity);
    };
    clampLen(Artist), clampLen(Title), clampLen(Album), clampLen(Genre);
    clampLen(Year), clampLen(Track), clampLen(FileName), clampLen(Ext);
    InArchive = InArchive ? 1 : 0;
    TagsRead = TagsRead ? 1 : 0;
    Played = Played ? 1 : 0;
    return true;
}
