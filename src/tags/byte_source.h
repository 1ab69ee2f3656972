// Random-access reading of a file or of bytes in memory. Every tag parser reads
// through this so that a read beyond the end is a plain failure, never an
// out-of-range access, and so the fuzz targets can feed bytes without files.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual int64_t Size() const = 0;
    // Reads exactly `count` bytes at `offset`; false (and nothing promised about
    // `buffer`) when any of them lies outside the source.
    virtual bool ReadAt(int64_t offset, void* buffer, int64_t count) const = 0;
    // Reads up to `count` bytes at `offset`; the answer may be shorter near the end.
    QByteArray ReadUpTo(int64_t offset, int64_t count) const;
};

class TMemorySource : public TByteSource {
public:
    TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(int64_t(size)) {}
    int64_t Size() const override { return size_; }
    bool ReadAt(int64_t offset, void* buffer, int64_t count) const override;

private:
    const uint8_t* data_;
    int64_t size_;
};

// A file opened read-only; closed on destruction.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const QString& fileName);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int64_t Size() const override { return size_; }
    bool ReadAt(int64_t offset, void* buffer, int64_t count) const override;

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

// Little- and big-endian numbers from raw bytes.
inline uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadLE16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint64_t ReadLE64(const uint8_t* p) {
    return ReadLE32(p) | uint64_t(ReadLE32(p + 4)) << 32;
}
inline uint32_t ReadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void WriteLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteLE64(uint8_t* p, uint64_t v) {
    WriteLE32(p, uint32_t(v));
    WriteLE32(p + 4, uint32_t(v >> 32));
}
