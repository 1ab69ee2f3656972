/*
 * Finds the objects inside the ASF header object at the start of a byte source, and converts
 * UTF-16LE text to and from Qt strings. ReadHeader checks the leading GUID and caps the declared
 * header size at the source's size. It then steps from one object prefix to the next and stops at
 * the first that does not fit. The GUID constants let callers tell the objects apart with IsGuid.
 */
#include "tags/asf_header.h"

#include <cstring>

namespace asf {
namespace {
// GUID text → its bytes on disk (the first three groups little-endian).
constexpr Guid MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d) {
    // The last eight bytes take d from its top byte down, so the final two groups keep the order
    // they are written in.
    return {uint8_t(a),       uint8_t(a >> 8),  uint8_t(a >> 16), uint8_t(a >> 24),
            uint8_t(b),       uint8_t(b >> 8),  uint8_t(c),       uint8_t(c >> 8),
            uint8_t(d >> 56), uint8_t(d >> 48), uint8_t(d >> 40), uint8_t(d >> 32),
            uint8_t(d >> 24), uint8_t(d >> 16), uint8_t(d >> 8),  uint8_t(d)};
}
} // namespace

const Guid HeaderObject = MakeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
const Guid FileProperties = MakeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
const Guid StreamProperties = MakeGuid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull);
const Guid ContentDescription = MakeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
const Guid ExtendedContentDescription = MakeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);

bool IsGuid(const uint8_t* bytes, const Guid& guid) {
    return std::memcmp(bytes, guid.data(), guid.size()) == 0;
}

bool ReadHeader(const TByteSource& source, THeader& header) {
    header = THeader();
    uint8_t h[HeaderPrefixSize];
    if (!source.ReadAt(0, h, HeaderPrefixSize) || !IsGuid(h, HeaderObject))
        return false;
    const uint64_t declared = ReadLE64(h + 16);
    header.size = int64_t(std::min<uint64_t>(declared, uint64_t(source.Size())));
    header.declaredCount = ReadLE32(h + 24);
    int64_t pos = HeaderPrefixSize;
    for (uint32_t i = 0; i < header.declaredCount; ++i) {
        uint8_t o[ObjectPrefixSize];
        // Stops before a prefix that would cross the header's end, so any later objects are left
        // out of the list.
        if (pos + ObjectPrefixSize > header.size || !source.ReadAt(pos, o, ObjectPrefixSize))
            break;
        const uint64_t size = ReadLE64(o + 16);
        // A size below the object's own prefix would walk in place forever; one
        // beyond the header would run into the data.
        if (size < ObjectPrefixSize || size > uint64_t(header.size - pos))
            break;
        TObject object;
        object.offset = pos;
        object.size = int64_t(size);
        std::memcpy(object.guid.data(), o, 16);
        header.objects.append(object);
        pos += int64_t(size);
    }
    // A header declaring 5000 bytes in a 4000-byte file has its size capped to 4000, so it never
    // counts as complete, even when its objects fill all 4000 bytes.
    header.complete = header.objects.size() == qsizetype(header.declaredCount) &&
                      pos == header.size && uint64_t(header.size) == declared;
    return true;
}

QString Utf16Text(const uint8_t* p, int64_t bytes, int maxUnits) {
    QString text;
    // A trailing odd byte is ignored, and reading stops at maxUnits units or at a zero unit,
    // whichever comes first.
    for (int64_t i = 0; i + 1 < bytes && text.size() < maxUnits; i += 2) {
        const uint16_t unit = ReadLE16(p + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray Utf16Bytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2 + 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    // Two zero bytes form the single zero UTF-16 unit that ends the string.
    out.append(2, '\0');
    return out;
}
} // namespace asf
