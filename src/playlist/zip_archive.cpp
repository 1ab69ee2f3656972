/*
 * Reads zip archives through libzip: it lists the regular members of an archive on disk or in
 * memory, and copies one member out to a file, either whole or only its first and last bytes.
 * Elsewhere in the program a member is named "archive.zip/path"; SplitArchiveMemberName divides
 * such a name, and ExtractArchiveMember turns it into a reusable copy in a temporary folder, named
 * by a hash of the archive, member, size and date. Both extractions write to a temporary sibling
 * and rename it over the destination only after every check passes. An atomic limit, set by
 * SetMaxExtractBytes, caps whole extractions, and ClearFolderFiles empties such a folder.
 */
#include "playlist/zip_archive.h"

#include "app/debug_log.h"
#include "app/media_catalogue.h"
#include "playlist/dos_time.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

// zip_discard closes the archive without writing anything back, which suits archives opened
// read-only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Gives a null pointer when the archive cannot be opened; libzip's error code is dropped.
ZipPtr OpenZip(const QString& archive) {
    int error = 0;
    return ZipPtr(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
}

// On a Unix host the member's file mode sits in the top 16 bits of the external attributes. A
// member whose attributes cannot be read counts as not being a link.
bool IsLinkMember(zip_t* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Zero when libzip reports no modification time.
int32_t MemberDosDate(const zip_stat_t& st) {
    return (st.valid & ZIP_STAT_MTIME) ? DosDateTimeFromUnix(st.mtime) : 0;
}

} // namespace

namespace {

// Appends to `out` without clearing it. Unnamed members, directory entries (a trailing '/') and
// symlinks are skipped, and a member of unknown size is listed with size 0.
void ListMembers(zip_t* zip, std::vector<TArchiveMember>* out) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QString path = QString::fromUtf8(st.name);
        if (path.isEmpty() || path.endsWith(u'/') || IsLinkMember(zip, zip_uint64_t(i)))
            continue;
        TArchiveMember m;
        m.path = path;
        m.size = (st.valid & ZIP_STAT_SIZE) ? int64_t(st.size) : 0;
        m.date = MemberDosDate(st);
        out->push_back(std::move(m));
    }
}

} // namespace

bool ListArchiveMembers(const QString& archive, std::vector<TArchiveMember>* out) {
    ZipPtr z = OpenZip(archive);
    if (!z)
        return false;
    ListMembers(z.get(), out);
    return true;
}

// The buffer source is made without ownership, so `bytes` is read in place while `z` lives. On
// failure libzip leaves the source with the caller, hence the zip_source_free; on success `z` owns
// it and releases it in zip_discard.
bool ListArchiveMembersInMemory(const QByteArray& bytes, std::vector<TArchiveMember>* out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_error_fini(&error);
    if (!src)
        return false;
    zip_error_init(&error);
    ZipPtr z(zip_open_from_source(src, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        return false;
    }
    ListMembers(z.get(), out);
    return true;
}

namespace {
// Defaults to 4 GiB (4 << 30 bytes).
std::atomic<int64_t> g_maxExtractBytes{int64_t(4) << 30};
// Room left on the disk after an extraction, for everything else.
constexpr int64_t FreeSpaceMargin = int64_t(64) << 20;

// The match ignores case and lets libzip guess the name's encoding; the result is -1 when there is
// no such member.
zip_int64_t LocateMember(zip_t* z, const QString& member) {
    return zip_name_locate(z, member.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

// False for a negative index or an unknown size, so callers can rely on st->size.
bool StatMember(zip_t* z, zip_int64_t index, zip_stat_t* st) {
    zip_stat_init(st);
    return index >= 0 && zip_stat_index(z, zip_uint64_t(index), 0, st) == 0 &&
           (st->valid & ZIP_STAT_SIZE);
}
} // namespace

int64_t MaxExtractBytes() {
    return g_maxExtractBytes.load();
}

void SetMaxExtractBytes(int64_t bytes) {
    // Negative values become 0, which refuses every member with a declared size above 0.
    g_maxExtractBytes.store(std::max<int64_t>(bytes, 0));
}

// Checks the member's declared size against the limit and the free disk space before any
// inflating. For example, 100 MiB free leaves room for 36 MiB after the 64 MiB margin.
bool ExtractZipMember(const QString& archive, const QString& member, const QString& destFile) {
    ZipPtr z = OpenZip(archive);
    if (!z)
        return false;
    const zip_int64_t index = LocateMember(z.get(), member);
    zip_stat_t st;
    if (index < 0 || IsLinkMember(z.get(), zip_uint64_t(index)) || !StatMember(z.get(), index, &st))
        return false;
    const QFileInfo dest(destFile);
    // st.size is unsigned; clamping it keeps the signed value from turning negative.
    const int64_t declared = int64_t(std::min<zip_uint64_t>(st.size, INT64_MAX));
    const QStorageInfo disk(dest.absolutePath());
    // When the disk cannot be queried, only the size limit applies.
    const int64_t room = disk.isValid() ? disk.bytesAvailable() - FreeSpaceMargin : INT64_MAX;
    if (declared > MaxExtractBytes() || declared > room) {
        DebugLog(QStringLiteral("Not extracted (%1 bytes, too large): %2/%3")
                     .arg(declared)
                     .arg(archive, member));
        return false;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), zip_uint64_t(index), 0));
    if (!in)
        return false;

    // A temporary sibling renamed over the destination: a link planted at the
    // destination is replaced, never followed.
    QTemporaryFile tmp(dest.absolutePath() + QLatin1String("/.extract-XXXXXX"));
    if (!tmp.open())
        return false;
    char buffer[64 * 1024];
    int64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        written += n;
        if (written > declared)
            return false; // inflates past its declared size: a forged header
        if (tmp.write(buffer, n) != n)
            return false;
    }
    // A member that inflates to fewer bytes than declared is refused as well.
    if (written != declared)
        return false;
    if (!tmp.flush())
        return false;
    // On any early return, the QTemporaryFile deletes the partial file.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(dest.absoluteFilePath()).constData()) != 0)
        return false;
    // After the rename the temporary name no longer exists, so auto-removal is turned off.
    tmp.setAutoRemove(false);
    return true;
}

// Only stored, unencrypted members qualify, because zip_fseek cannot seek in compressed or
// encrypted data, and the member must be larger than head + tail. For a 10 MB member with head 512
// KiB and tail 128 KiB, bytes 0–524287 and the last 131072 are copied. The file is then resized to
// the full size, leaving the gap filled with zeros.
bool ExtractZipMemberHeadTail(const QString& archive, const QString& member,
                              const QString& destFile, int64_t head, int64_t tail) {
    ZipPtr z = OpenZip(archive);
    if (!z)
        return false;
    const zip_int64_t index = LocateMember(z.get(), member);
    zip_stat_t st;
    if (index < 0 || IsLinkMember(z.get(), zip_uint64_t(index)) || !StatMember(z.get(), index, &st))
        return false;
    const bool stored =
        (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE &&
        (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
    const int64_t size = int64_t(std::min<zip_uint64_t>(st.size, INT64_MAX));
    if (!stored || head < 0 || tail < 0 || size <= head + tail)
        return false;
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), zip_uint64_t(index), 0));
    if (!in)
        return false;
    const QFileInfo dest(destFile);
    QTemporaryFile tmp(dest.absolutePath() + QLatin1String("/.extract-XXXXXX"));
    if (!tmp.open())
        return false;
    // Reads in chunks of at most 1 MiB. A read that ends early (n == 0) fails the copy instead of
    // looping forever.
    auto copy = [&](int64_t at, int64_t count) {
        QByteArray buffer(qsizetype(std::min<int64_t>(count, 1 << 20)), Qt::Uninitialized);
        if (!tmp.seek(at))
            return false;
        while (count > 0) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(),
                                            zip_uint64_t(std::min<int64_t>(count, buffer.size())));
            if (n <= 0 || tmp.write(buffer.constData(), n) != n)
                return false;
            count -= n;
        }
        return true;
    };
    if (!copy(0, head) || zip_fseek(in.get(), size - tail, SEEK_SET) != 0 ||
        !copy(size - tail, tail) || !tmp.resize(size) || !tmp.flush())
        return false;
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(dest.absoluteFilePath()).constData()) != 0)
        return false;
    tmp.setAutoRemove(false);
    return true;
}

// For example, "/m/a.zip/b.zip/x.mp3" gives archive "/m/a.zip" and member "b.zip/x.mp3" when
// /m/a.zip is a file. If /m/a.zip is a folder and /m/a.zip/b.zip is a file, it splits there
// instead. The result is false with no ".zip/" at all or nothing after it.
bool SplitArchiveMemberName(const QString& fileName, QString* archive, QString* member) {
    // The first ".zip/" whose prefix is an existing file; else the first one.
    qsizetype first = -1;
    for (qsizetype at = fileName.indexOf(QLatin1String(".zip/"), 0, Qt::CaseInsensitive); at >= 0;
         at = fileName.indexOf(QLatin1String(".zip/"), at + 1, Qt::CaseInsensitive)) {
        if (first < 0)
            first = at;
        if (QFileInfo(fileName.left(at + 4)).isFile()) {
            first = at;
            break;
        }
    }
    if (first < 0)
        return false;
    *archive = fileName.left(first + 4);
    *member = fileName.mid(first + 5);
    return !member->isEmpty();
}

// Returns the copy's path, or an empty string on any failure.
QString ExtractArchiveMember(const QString& fileName, const QString& tempFolder, bool headAndTail) {
    QString archive, member;
    if (!SplitArchiveMemberName(fileName, &archive, &member))
        return {};
    const QString baseName = member.mid(member.lastIndexOf(u'/') + 1);
    if (baseName.isEmpty() || baseName == u"." || baseName == u"..")
        return {};
    QString folder = tempFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    int64_t size = 0;
    time_t mtime = 0;
    {
        ZipPtr z = OpenZip(archive);
        zip_stat_t st;
        if (!z || !StatMember(z.get(), LocateMember(z.get(), member), &st))
            return {};
        size = int64_t(std::min<zip_uint64_t>(st.size, INT64_MAX));
        mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    }
    // CD1/01.mp3 and CD2/01.mp3 of one archive, or a leftover of another
    // archive, never share a copy. The member's own name ends the copy's
    // name, so its extension still tells the decoder what it is.
    QCryptographicHash id(QCryptographicHash::Sha1);
    id.addData(QFileInfo(archive).absoluteFilePath().toUtf8());
    // The zero byte keeps two different archive/member splits from hashing the same bytes.
    id.addData(QByteArrayView("\0", 1));
    id.addData(member.toUtf8());
    id.addData(QByteArray::number(qint64(size)) + '/' + QByteArray::number(qint64(mtime)) +
               (headAndTail ? "/head+tail" : ""));
    // Cut a long member name to its extension, so the copy's name fits a folder entry.
    const QString tail = baseName.toUtf8().size() > 200
                             ? QStringLiteral("member") + ExtensionOf(baseName).left(16)
                             : baseName;
    // The name is the folder, then the first 16 hex digits of the SHA-1, a '-', and the tail.
    const QString copy = folder + QString::fromLatin1(id.result().toHex().left(16)) + u'-' + tail;
    const QFileInfo existing(copy);
    // A head+tail copy is also full-size after the resize, but its hash includes "/head+tail", so
    // it is never taken for a whole copy.
    if (existing.isFile() && !existing.isSymLink() && existing.size() == size)
        return copy;
    QDir().mkpath(folder);
    // Tags sit at the start (ID3v2, headers) and the end (ID3v1, the last Ogg
    // page); the length comes from the headers and the size.
    constexpr int64_t Head = 512 * 1024, Tail = 128 * 1024;
    // When a partial copy is refused (compressed, encrypted or small members), the whole member is
    // extracted instead.
    if (headAndTail && ExtractZipMemberHeadTail(archive, member, copy, Head, Tail))
        return copy;
    return ExtractZipMember(archive, member, copy) ? copy : QString();
}

// Removes only files, hidden ones included, and leaves subfolders in place. Owner write permission
// is added first so that read-only copies can be deleted.
void ClearFolderFiles(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(f.absoluteFilePath());
        if (!f.isSymLink()) // a link is removed, its target left alone
            file.setPermissions(file.permissions() | QFile::WriteOwner);
        file.remove();
    }
}
