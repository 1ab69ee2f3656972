// The ASF header object of Windows Media files: its GUIDs, and the list of the
// objects it holds, each checked to lie inside the header and the file.
#pragma once

#include "tags/byte_source.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace asf {
using Guid = std::array<uint8_t, 16>;

extern const Guid HeaderObject;
extern const Guid FileProperties;
extern const Guid StreamProperties;
extern const Guid ContentDescription;
extern const Guid ExtendedContentDescription;

bool IsGuid(const uint8_t* bytes, const Guid& guid);

constexpr int HeaderPrefixSize = 30; // GUID, 64-bit size, 32-bit count, 2 reserved bytes
constexpr int ObjectPrefixSize = 24; // GUID, 64-bit size

struct TObject {
    int64_t offset = 0; // in the file
    int64_t size = 0;
    Guid guid{};
};

struct THeader {
    int64_t size = 0; // the whole header object
    uint32_t declaredCount = 0;
    QList<TObject> objects; // those that lie wholly inside the header and the file
    bool complete = false;  // every declared object was found and the sizes add up
};

// The header when the source starts with the ASF header object GUID.
bool ReadHeader(const TByteSource& source, THeader& header);

// Reads a UTF-16LE string of `bytes` bytes at `p` (at most `maxUnits` units,
// stopping at a zero unit).
QString Utf16Text(const uint8_t* p, int64_t bytes, int maxUnits);
// The UTF-16LE form of `text` with a zero terminator.
QByteArray Utf16Bytes(const QString& text);
} // namespace asf
