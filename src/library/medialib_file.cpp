/*
 * Reads and writes library files: a header followed by fixed-size records. Reading checks each
 * record's text-length and flag bytes before decoding it, counts and drops the records out of
 * range, attaches long names by each record's position in the file, and resolves relative names
 * against the file's folder. ReadMedialib works on a buffer in memory, ReadMedialibFile on a
 * device a block at a time, and both fill a TMedialibRead through ReadRecords. Writing builds
 * blocks of encoded records and hands them to an atomic writer inside the long-names save.
 */
#include "library/medialib_file.h"

#include "app/media_catalogue.h"
#include "app/safe_file_stream.h"
#include "playlist/playlist_files.h"

#include <QFile>

#include <cstddef>

namespace {

// The byte at `offset` in a raw record is read as the field's stored length, and `capacity` is the
// largest length it may hold.
struct TextField {
    size_t offset;
    int capacity;
};
constexpr TextField kTextFields[] = {
    {offsetof(TPlaylistRecord, Artist), 80},    {offsetof(TPlaylistRecord, Title), 80},
    {offsetof(TPlaylistRecord, Album), 80},     {offsetof(TPlaylistRecord, Genre), 40},
    {offsetof(TPlaylistRecord, Year), 8},       {offsetof(TPlaylistRecord, Track), 8},
    {offsetof(TPlaylistRecord, FileName), 255}, {offsetof(TPlaylistRecord, Ext), 4}};
// One-byte flags, each of which must be 0 or 1.
constexpr size_t kFlags[] = {offsetof(TPlaylistRecord, InArchive),
                             offsetof(TPlaylistRecord, TagsRead),
                             offsetof(TPlaylistRecord, Played)};

// Absolute paths and addresses resolve to themselves; only other names need
// the file system (which costs a lookup per entry on a large library).
bool NeedsResolving(const TPlaylistEntry& e) {
    // A long name, when present, is checked instead of the stored short name.
    if (!e.LongName.isEmpty())
        return !e.LongName.startsWith(u'/') && !e.LongName.contains(QStringLiteral("://"));
    const QByteArrayView name = e.FileName.view();
    // An empty name or one starting with '/' is left as it is.
    if (name.isEmpty() || name[0] == '/')
        return false;
    return !name.contains("://");
}

} // namespace

bool MedialibRecordSound(const char* record) {
    // Example: an Ext length byte of 5 exceeds capacity 4, so the record is refused before
    // fromBytes ever reads it.
    for (const TextField& f : kTextFields)
        if (uchar(record[f.offset]) > f.capacity)
            return false;
    for (size_t flag : kFlags)
        if (uchar(record[flag]) > 1)
            return false;
    return true;
}

namespace {
// The number of records per block, for both reading and writing.
constexpr qsizetype BlockRecords = 1024;

// Appends the sound records among `count` whole records at `p`; `longNames`
// is keyed by position in the file, counting the records left out too.
void ReadRecords(const char* p, qsizetype count, const QString& folder,
                 const QHash<qsizetype, QString>& longNames, TMedialibRead& out) {
    for (qsizetype i = 0; i < count; ++i, p += TPlaylistEntry::RecordSize) {
        if (!MedialibRecordSound(p)) {
            ++out.badRecords;
            continue;
        }
        auto e = std::make_unique<TPlaylistEntry>();
        e->fromBytes(p, TPlaylistEntry::RecordSize);
        // Kept entries plus refused records so far give the record's position in the file, counted
        // across blocks because `out` accumulates. Example: the third record, after one bad one,
        // is position 2.
        ApplyKvlLongName(*e, longNames, qsizetype(out.entries.size()) + out.badRecords);
        if (NeedsResolving(*e)) {
            const QString stored = e->fileName();
            const QString resolved = ResolveRelativePath(folder, stored);
            // The name is replaced only when resolving changed it.
            if (resolved != stored)
                e->setName(resolved);
        }
        out.entries.push_back(std::move(e));
    }
}
} // namespace

TMedialibRead ReadMedialib(const QByteArray& data, const QString& folder,
                           const QByteArray& longNames) {
    TMedialibRead result;
    if (!data.startsWith(KvlHeader)) {
        result.wrongHeader = true;
        return result;
    }
    // Example: a body of two records plus 10 bytes gives count 2 and strayBytes 10; the cut-off
    // tail is not decoded.
    const qsizetype body = data.size() - KvlHeader.size();
    const qsizetype count = body / TPlaylistEntry::RecordSize;
    result.strayBytes = body % TPlaylistEntry::RecordSize;
    // Reserves room for every whole record, including any that are later refused.
    result.entries.reserve(size_t(count));
    ReadRecords(data.constData() + KvlHeader.size(), count, folder, ParseKvlLongNames(longNames),
                result);
    return result;
}

TMedialibRead ReadMedialibFile(QIODevice& file, const QString& folder,
                               const QByteArray& longNames) {
    TMedialibRead result;
    // A short read and different bytes both count as a wrong header, and no records are read.
    if (file.read(KvlHeader.size()) != KvlHeader) {
        result.wrongHeader = true;
        return result;
    }
    const QHash<qsizetype, QString> names = ParseKvlLongNames(longNames);
    // A size no larger than the header (a device without a known size, for one) skips the
    // reservation.
    if (const qint64 size = file.size(); size > KvlHeader.size())
        result.entries.reserve(size_t((size - KvlHeader.size()) / TPlaylistEntry::RecordSize));
    QByteArray block(BlockRecords * TPlaylistEntry::RecordSize, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // Each read fills only the room left in the block, so partial reads build up over several
        // passes.
        const qint64 got = file.read(block.data() + filled, block.size() - filled);
        if (got > 0)
            filled += got;
        const qsizetype whole = filled / TPlaylistEntry::RecordSize;
        // A block is decoded only when it is full or the read returned 0 or -1. The block holds an
        // exact number of records, so a full block leaves nothing over. At the end, fewer than one
        // record's bytes remain, and they are reported as stray. A read error ends the loop the
        // same way as the end of the file.
        if (got <= 0 || filled == block.size()) {
            ReadRecords(block.constData(), whole, folder, names, result);
            const qsizetype rest = filled - whole * TPlaylistEntry::RecordSize;
            if (got <= 0) {
                result.strayBytes = rest;
                break;
            }
            filled = 0; // the block held whole records only
        }
    }
    return result;
}

namespace {
bool WriteRecords(const QString& path,
                  const std::vector<std::unique_ptr<TPlaylistEntry>>& entries) {
    // Through the safe writer: a disk that takes only part of the file
    // leaves the old one in place.
    return WriteFileAtomically(path, [&](const TByteSink& sink) {
        QByteArray block;
        block.reserve(BlockRecords * TPlaylistEntry::RecordSize);
        // The header starts the first block, so it goes out with the first records in one sink
        // call.
        block += KvlHeader;
        for (const auto& e : entries) {
            block += e->toBytes();
            if (block.size() >= BlockRecords * TPlaylistEntry::RecordSize) {
                if (!sink(block.constData(), block.size()))
                    return false;
                block.resize(0); // keeps its room for the next block
            }
        }
        // Writes the last partial block; for an empty list this is the header alone.
        return sink(block.constData(), block.size());
    });
}
} // namespace

bool WriteMedialibFile(const QString& path,
                       const std::vector<std::unique_ptr<TPlaylistEntry>>& entries) {
    // The record writing is passed in as a callback, so SaveKvlWithLongNames runs it along with
    // the names file built from the same entries.
    return SaveKvlWithLongNames(path, BuildKvlLongNames(entries),
                                [&] { return WriteRecords(path, entries); });
}
