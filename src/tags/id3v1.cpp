/*
 * Reads, builds, writes and removes the 128-byte ID3v1 trailer that starts with "TAG" at a file's
 * end. ReadFrom decodes the fixed fields from the last 128 bytes, and Build lays them out again.
 * WriteTag overwrites an existing trailer or appends a new one, and RemoveTag truncates the
 * trailer away; both work on a descriptor opened read-write.
 */
#include "tags/id3v1.h"

#include "tags/genres.h"
#include "tags/tag_text.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString FieldText(const char* bytes, int size) {
    int n = size;
    // Trailing zero and space padding is dropped before decoding, so a field of nothing but
    // padding gives an empty string.
    while (n > 0 && (bytes[n - 1] == 0 || bytes[n - 1] == ' '))
        --n;
    return Decode8Bit(QByteArray(bytes, n));
}

void PutField(char* dest, const QString& text, int size) {
    const QByteArray bytes = CutUtf8(text, size);
    // Copies only the cut bytes; the tag that Build zeroed supplies the padding.
    std::memcpy(dest, bytes.constData(), size_t(bytes.size()));
}

// Writes all of `data` at `offset`; false on any short write.
bool WriteAllAt(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
        offset += put;
    }
    return true;
}

class TWriteFd {
public:
    explicit TWriteFd(const QString& name)
        : fd_(::open(QFile::encodeName(name).constData(), O_RDWR | O_CLOEXEC)) {}
    ~TWriteFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }
    int64_t Size() const {
        struct stat st {};
        // -1 when the open failed or the path is not a regular file; callers treat that as
        // failure.
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    }

private:
    int fd_;
};

bool HasTrailer(int fd, int64_t size) {
    char head[3];
    // A file shorter than 128 bytes never has a trailer, and a short read counts as none.
    return size >= TID3v1::TagSize && ::pread(fd, head, 3, off_t(size - TID3v1::TagSize)) == 3 &&
           std::memcmp(head, "TAG", 3) == 0;
}
} // namespace

QString TID3v1::Genre() const {
    return GenreName(GenreID);
}

void TID3v1::SetTitle(const QString& text) {
    // The text is trimmed, cut to 30 bytes and decoded back, so the field holds no more than the
    // trailer can take.
    Title = Decode8Bit(CutUtf8(TrimTextRight(text), 30));
}
void TID3v1::SetArtist(const QString& text) {
    Artist = Decode8Bit(CutUtf8(TrimTextRight(text), 30));
}
void TID3v1::SetAlbum(const QString& text) {
    Album = Decode8Bit(CutUtf8(TrimTextRight(text), 30));
}
void TID3v1::SetYear(const QString& text) {
    Year = Decode8Bit(CutUtf8(TrimTextRight(text), 4));
}
void TID3v1::SetComment(const QString& text) {
    Comment = Decode8Bit(CutUtf8(TrimTextRight(text), 30));
}

void TID3v1::ResetTag() {
    *this = TID3v1();
}

bool TID3v1::ReadTag(const QString& fileName) {
    ResetTag();
    const TFileSource file(fileName);
    return file.IsOpen() && ReadFrom(file);
}

bool TID3v1::ReadFrom(const TByteSource& source) {
    ResetTag();
    char tag[TagSize];
    // A source under 128 bytes or an unreadable end is a failure; a readable end without "TAG" is
    // success with Exists still false.
    if (source.Size() < TagSize || !source.ReadAt(source.Size() - TagSize, tag, TagSize))
        return false;
    if (std::memcmp(tag, "TAG", 3) != 0)
        return true;
    Exists = true;
    // ID3v1.1 puts a zero or space before a track byte that differs from it; bytes 0 and 7 at 125
    // and 126 read as track 7 with a 28-byte comment.
    const bool v11 = (tag[125] == 0 && tag[126] != 0) || (tag[125] == ' ' && tag[126] != ' ');
    VersionID = v11 ? 2 : 1;
    Title = FieldText(tag + 3, 30);
    Artist = FieldText(tag + 33, 30);
    Album = FieldText(tag + 63, 30);
    Year = FieldText(tag + 93, 4);
    Comment = FieldText(tag + 97, v11 ? 28 : 30);
    Track = v11 ? uint8_t(tag[126]) : 0;
    GenreID = uint8_t(tag[127]);
    return true;
}

QByteArray TID3v1::Build() const {
    QByteArray tag(TagSize, '\0');
    char* p = tag.data();
    std::memcpy(p, "TAG", 3);
    PutField(p + 3, Title, 30);
    PutField(p + 33, Artist, 30);
    PutField(p + 63, Album, 30);
    PutField(p + 93, Year, 4);
    PutField(p + 97, Comment, 30);
    // With a track, bytes 125 and 126 take the zero marker and the number, over the last two bytes
    // of a 30-byte comment.
    if (Track != 0) {
        p[125] = 0;
        p[126] = char(Track);
    }
    p[127] = char(GenreID);
    return tag;
}

bool TID3v1::WriteTag(const QString& fileName) const {
    const TWriteFd file(fileName);
    const int64_t size = file.Size();
    if (size < 0)
        return false;
    const QByteArray tag = Build();
    // An existing trailer is overwritten where it stands; otherwise the tag is
    // appended and a failed append is cut off again.
    const int64_t at = HasTrailer(file.fd(), size) ? size - TagSize : size;
    if (WriteAllAt(file.fd(), tag.constData(), size_t(TagSize), off_t(at)))
        return true;
    // The truncate only removes a partial append; the write failed either way, so both paths
    // return false.
    if (at == size && ::ftruncate(file.fd(), off_t(size)) != 0)
        return false;
    return false;
}

bool TID3v1::RemoveTag(const QString& fileName) {
    const TWriteFd file(fileName);
    const int64_t size = file.Size();
    if (size < 0)
        return false;
    // A file without a trailer has nothing to remove, which counts as success.
    if (!HasTrailer(file.fd(), size))
        return true;
    return ::ftruncate(file.fd(), off_t(size - TagSize)) == 0;
}
