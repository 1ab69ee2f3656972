/*
 * Reads byte ranges from memory or from a file opened read-only, and checks each read against the
 * source's size before any byte is touched.
 */
#include "tags/byte_source.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray TByteSource::ReadUpTo(int64_t offset, int64_t count) const {
    if (offset < 0 || count <= 0 || offset >= Size())
        return {};
    // Clamped to what remains: offset 90 and count 50 in a 100-byte source yield 10 bytes.
    const int64_t n = std::min(count, Size() - offset);
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    if (!ReadAt(offset, out.data(), n))
        return {};
    return out;
}

bool TMemorySource::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    // count is compared with size_ - offset, which is never negative after the offset check, so a
    // huge count cannot overflow the test.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
        return false;
    if (count > 0)
        std::memcpy(buffer, data_ + offset, size_t(count));
    return true;
}

TFileSource::TFileSource(const QString& fileName) {
    fd_ = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st {};
    // A path that is not a regular file is closed again; fd_ stays -1 and size_ stays 0, so IsOpen
    // is false and every read fails.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = int64_t(st.st_size);
}

TFileSource::~TFileSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TFileSource::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    if (fd_ < 0 || offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
        return false;
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd_, out, size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A zero-byte read means the file ended early, so the read fails instead of looping
        // forever.
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        count -= got;
    }
    return true;
}
