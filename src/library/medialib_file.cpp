#include "library/medialib_file.h"

#include "app/media_catalogue.h"
#include "playlist/playlist_files.h"

#include <QFile>

#include <cstddef>

namespace {

struct TextField {
    size_t offset;
    int capacity;
};
constexpr TextField kTextFields[] = {
    {offsetof(TPlaylistEntry, Artist), 80},    {offsetof(TPlaylistEntry, Title), 80},
    {offsetof(TPlaylistEntry, Album), 80},     {offsetof(TPlaylistEntry, Genre), 40},
    {offsetof(TPlaylistEntry, Year), 8},       {offsetof(TPlaylistEntry, Track), 8},
    {offsetof(TPlaylistEntry, FileName), 255}, {offsetof(TPlaylistEntry, Ext), 4}};
constexpr size_t kFlags[] = {offsetof(TPlaylistEntry, InArchive),
                             offsetof(TPlaylistEntry, TagsRead), offsetof(TPlaylistEntry, Played)};

// Absolute paths and addresses resolve to themselves; only other names need
// the file system (which costs a lookup per entry on a large library).
bool NeedsResolving(const TPlaylistEntry& e) {
    const int n = e.FileName.len;
    if (n == 0)
        return false;
    if (e.FileName.bytes[0] == '/')
        return false;
    const QByteArrayView name(e.FileName.bytes.data(), n);
    return !name.contains("://");
}

} // namespace

bool MedialibRecordSound(const char* record) {
    for (const TextField& f : kTextFields)
        if (uchar(record[f.offset]) > f.capacity)
            return false;
    for (size_t flag : kFlags)
        if (uchar(record[flag]) > 1)
            return false;
    return true;
}

TMedialibRead ReadMedialib(const QByteArray& data, const QString& folder) {
    TMedialibRead result;
    if (!data.startsWith(KvlHeader)) {
        result.wrongHeader = true;
        return result;
    }
    const qsizetype body = data.size() - KvlHeader.size();
    const qsizetype count = body / TPlaylistEntry::RecordSize;
    result.strayBytes = body % TPlaylistEntry::RecordSize;
    result.entries.reserve(size_t(count));
    const char* p = data.constData() + KvlHeader.size();
    for (qsizetype i = 0; i < count; ++i, p += TPlaylistEntry::RecordSize) {
        if (!MedialibRecordSound(p)) {
            ++result.badRecords;
            continue;
        }
        auto e = std::make_unique<TPlaylistEntry>();
        e->fromBytes(p, TPlaylistEntry::RecordSize);
        if (NeedsResolving(*e)) {
            const QString stored = e->FileName.get();
            const QString resolved = ResolveRelativePath(folder, stored);
            if (resolved != stored)
                e->FileName.set(resolved);
        }
        result.entries.push_back(std::move(e));
    }
    return result;
}

bool KeepAsideDamaged(const QString& path) {
    const QString bad = path + QStringLiteral(".bad");
    QFile::remove(bad);
    return QFile::copy(path, bad);
}
