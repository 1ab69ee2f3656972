// Rebuilding a file through a sibling named like it with "~" appended: the new
// content is written there completely, flushed to disk, and then renamed over
// the original in one step. Until that rename the original is untouched, and
// after it the new content is whole, so the audio data is never lost. When
// anything fails the sibling is deleted and the original stays as it was.
#pragma once

#include "tags/byte_source.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TSiblingFile {
public:
    // `fileName` is the file to be replaced; symbolic links are followed so
    // the link itself survives.
    explicit TSiblingFile(const QString& fileName);
    ~TSiblingFile(); // deletes the sibling unless Commit succeeded
    TSiblingFile(const TSiblingFile&) = delete;
    TSiblingFile& operator=(const TSiblingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Append(const QByteArray& bytes);
    bool Append(const void* data, int64_t count);
    // Copies `count` bytes of `source` from `offset`.
    bool AppendRange(const TByteSource& source, int64_t offset, int64_t count);
    int64_t Written() const { return written_; }
    // Flushes, gives the sibling the original's permissions and renames it over
    // the original. false leaves the original as it was and removes the sibling.
    bool Commit();

    QString SiblingName() const { return sibling_; }

private:
    QString target_;
    QString sibling_;
    int fd_ = -1;
    bool ok_ = true;
    bool committed_ = false;
    int64_t written_ = 0;
};
