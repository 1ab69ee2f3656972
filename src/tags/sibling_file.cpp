/*
 * Carries out the write-then-rename replacement. The constructor opens a fresh "~" file, Append
 * and AppendRange stream bytes into it, and Commit syncs it and renames it over the target. ok_
 * latches the first failure, so later appends and Commit fail too. The destructor deletes the
 * sibling unless Commit succeeded.
 */
#include "tags/sibling_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString ResolveTarget(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // A path that cannot be resolved, such as a missing file, is used as given.
    return canonical.isEmpty() ? fileName : canonical;
}
} // namespace

TSiblingFile::TSiblingFile(const QString& fileName)
    : target_(ResolveTarget(fileName)), sibling_(target_ + "~") {
    // O_EXCL: a leftover "~" from a crash is replaced, never written through a
    // link someone placed there.
    const QByteArray name = QFile::encodeName(sibling_);
    ::unlink(name.constData());
    // On failure fd_ stays -1; IsOpen reports it, and Append and Commit fail on it.
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

TSiblingFile::~TSiblingFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_)
        ::unlink(QFile::encodeName(sibling_).constData());
}

bool TSiblingFile::Append(const QByteArray& bytes) {
    return Append(bytes.constData(), bytes.size());
}

bool TSiblingFile::Append(const void* data, int64_t count) {
    if (!ok_ || fd_ < 0)
        return ok_ = false;
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        // write may store fewer bytes than asked, so the loop resumes where it stopped. EINTR
        // retries, while an error or a zero-byte write ends in failure.
        const ssize_t put = ::write(fd_, p, size_t(count));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return ok_ = false;
        p += put;
        count -= put;
        written_ += put;
    }
    return true;
}

bool TSiblingFile::AppendRange(const TByteSource& source, int64_t offset, int64_t count) {
    // Copies in 1 MiB pieces, so a large audio body is never held in memory whole.
    constexpr int64_t Chunk = 1 << 20;
    QByteArray buffer;
    while (ok_ && count > 0) {
        const int64_t n = std::min(count, Chunk);
        buffer.resize(qsizetype(n));
        if (!source.ReadAt(offset, buffer.data(), n))
            return ok_ = false;
        if (!Append(buffer.constData(), n))
            return false;
        offset += n;
        count -= n;
    }
    return ok_;
}

bool TSiblingFile::Commit() {
    if (!ok_ || fd_ < 0)
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(target_).constData(), &st) == 0)
        ::fchmod(fd_, st.st_mode & 07777);
    // Syncing before the rename ensures the renamed file's data is on disk. Any failure deletes
    // the sibling and leaves the target untouched.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed ||
        std::rename(QFile::encodeName(sibling_).constData(),
                    QFile::encodeName(target_).constData()) != 0) {
        ::unlink(QFile::encodeName(sibling_).constData());
        return ok_ = false;
    }
    committed_ = true;
    return true;
}
