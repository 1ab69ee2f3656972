#include "playlist/zip_archive.h"

#include "playlist/dos_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr OpenZip(const QString& archive) {
    int error = 0;
    return ZipPtr(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
}

bool IsLinkMember(zip_t* z, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

int32_t MemberDosDate(const zip_stat_t& st) {
    return (st.valid & ZIP_STAT_MTIME) ? DosDateTimeFromUnix(st.mtime) : 0;
}

} // namespace

namespace {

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

bool ExtractZipMember(const QString& archive, const QString& member, const QString& destFile) {
    ZipPtr z = OpenZip(archive);
    if (!z)
        return false;
    const zip_int64_t index =
        zip_name_locate(z.get(), member.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0 || IsLinkMember(z.get(), zip_uint64_t(index)))
        return false;
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), zip_uint64_t(index), 0));
    if (!in)
        return false;

    // A temporary sibling renamed over the destination: a link planted at the
    // destination is replaced, never followed.
    const QFileInfo dest(destFile);
    QTemporaryFile tmp(dest.absolutePath() + QLatin1String("/.extract-XXXXXX"));
    if (!tmp.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (tmp.write(buffer, n) != n)
            return false;
    }
    if (!tmp.flush())
        return false;
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(dest.absoluteFilePath()).constData()) != 0)
        return false;
    tmp.setAutoRemove(false);
    return true;
}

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

QString ExtractArchiveMember(const QString& fileName, const QString& tempFolder) {
    QString archive, member;
    if (!SplitArchiveMemberName(fileName, &archive, &member))
        return {};
    const QString baseName = member.mid(member.lastIndexOf(u'/') + 1);
    if (baseName.isEmpty() || baseName == u"." || baseName == u"..")
        return {};
    QString folder = tempFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString copy = folder + baseName;
    if (QFileInfo(copy).isFile())
        return copy;
    QDir().mkpath(folder);
    return ExtractZipMember(archive, member, copy) ? copy : QString();
}
