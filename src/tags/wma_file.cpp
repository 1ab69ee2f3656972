/*
 * Reads stream facts and the basic tags of a WMA file from its ASF header. ReadFrom walks the
 * objects listed by asf::ReadHeader, reads the four wanted kinds whole, and fills a TWmaScan
 * scratch record. Its numbers reach the public fields only when they pass range checks; otherwise
 * Valid stays false. Objects are handled in header order, and the content description and the
 * extended descriptors fill the same text slots, so the later object wins for title, artist and
 * comment.
 */
#include "tags/wma_file.h"

#include "tags/asf_header.h"
#include "tags/tag_text.h"

#include <array>

namespace {
// This caps the UTF-16 units taken from any one string.
constexpr int MaxUnits = 250;

struct TWmaScan {
    uint32_t maxBitRate = 0;
    int channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    // Title, Artist, Album, Track, Year, Genre, Comment
    std::array<QString, 7> text;
};

// The object starts with a 24-byte header (16-byte GUID and 8-byte size). Five 16-bit byte lengths
// follow at offset 24, and the strings run from offset 34. With lengths 10 and 6, the title takes
// bytes 34–43 and the author 44–49.
void ReadContentDescription(const QByteArray& o, TWmaScan& scan) {
    const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
    const int64_t size = o.size();
    if (size < 34)
        return;
    int64_t pos = 34;
    QString values[5];
    for (int i = 0; i < 5; ++i) {
        const int64_t len = ReadLE16(p + 24 + 2 * i);
        // The strings are stored only after all five fit. A string running past the object
        // discards all five and leaves scan as it was.
        if (len > size - pos)
            return;
        values[i] = TrimText(asf::Utf16Text(p + pos, len, MaxUnits));
        pos += len;
    }
    scan.text[0] = values[0]; // title
    scan.text[1] = values[1]; // author
    scan.text[6] = values[3]; // description
}

// Layout: a 16-bit count at offset 24, then for each descriptor a name length, the UTF-16 name, a
// type, a value length, and the value.
void ReadExtendedContent(const QByteArray& o, TWmaScan& scan) {
    static const char* const Names[7] = {"WM/TITLE", "WM/AUTHOR", "WM/ALBUMTITLE", "WM/TRACK",
                                         "WM/YEAR",  "WM/GENRE",  "WM/DESCRIPTION"};
    const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
    const int64_t size = o.size();
    if (size < 26)
        return;
    const int count = ReadLE16(p + 24);
    int64_t pos = 26;
    for (int i = 0; i < count; ++i) {
        if (pos + 2 > size)
            return;
        const int64_t nameLen = ReadLE16(p + pos);
        pos += 2;
        // The extra 4 bytes make sure the type and value-length fields after the name also fit.
        if (nameLen + 4 > size - pos)
            return;
        const QString name = TrimText(asf::Utf16Text(p + pos, nameLen, MaxUnits)).toUpper();
        pos += nameLen;
        const int type = ReadLE16(p + pos);
        const int64_t valueLen = ReadLE16(p + pos + 2);
        pos += 4;
        if (valueLen > size - pos)
            return;
        // Only string descriptors (type 0) are taken. Names are trimmed and upper-cased before
        // matching, so "wm/title" matches, and a later duplicate overwrites an earlier one.
        if (type == 0) {
            for (int k = 0; k < 7; ++k)
                if (name == QLatin1String(Names[k]))
                    scan.text[size_t(k)] = TrimText(asf::Utf16Text(p + pos, valueLen, MaxUnits));
        }
        pos += valueLen;
    }
}
} // namespace

void TWMAfile::ResetData() {
    *this = TWMAfile();
}

bool TWMAfile::ReadTag(const QString& fileName) {
    ResetData();
    const TFileSource file(fileName);
    return file.IsOpen() && ReadFrom(file);
}

bool TWMAfile::ReadFrom(const TByteSource& source) {
    ResetData();
    FileSize = source.Size();
    asf::THeader header;
    // An unreadable header returns true with Valid false, which keeps it apart from an input
    // failure.
    if (!asf::ReadHeader(source, header))
        return true;
    TWmaScan scan;
    for (const asf::TObject& object : header.objects) {
        const bool wanted = object.guid == asf::FileProperties ||
                            object.guid == asf::StreamProperties ||
                            object.guid == asf::ContentDescription ||
                            object.guid == asf::ExtendedContentDescription;
        if (!wanted)
            continue;
        const QByteArray o = source.ReadUpTo(object.offset, object.size);
        // A wanted object read short is an input failure, so the whole read returns false.
        if (o.size() != object.size)
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
        // The maximum bitrate sits at offset 100, so the object must hold at least 104 bytes. The
        // stream fields end at offset 90.
        if (object.guid == asf::FileProperties && o.size() >= 104) {
            scan.maxBitRate = ReadLE32(p + 100);
        } else if (object.guid == asf::StreamProperties && o.size() >= 90) {
            scan.channels = ReadLE16(p + 80);
            scan.sampleRate = ReadLE32(p + 82);
            scan.bytesPerSecond = ReadLE32(p + 86);
        } else if (object.guid == asf::ContentDescription) {
            ReadContentDescription(o, scan);
        } else if (object.guid == asf::ExtendedContentDescription) {
            ReadExtendedContent(o, scan);
        }
    }
    // A bytesPerSecond below 40000 means below 320 kbit/s, matching the bound on maxBitRate.
    Valid = scan.maxBitRate > 0 && scan.maxBitRate < 320000 && scan.channels >= 1 &&
            scan.channels <= 6 && scan.sampleRate >= 8000 && scan.sampleRate <= 96000 &&
            scan.bytesPerSecond > 0 && scan.bytesPerSecond < 40000;
    if (!Valid)
        return true;
    ChannelModeID = scan.channels;
    SampleRate = int(scan.sampleRate);
    // For example, 4,000,000 bytes × 8 / 128000 bit/s gives 250 s.
    Duration = double(FileSize) * 8 / scan.maxBitRate;
    // For example, 16000 bytes per second × 8 / 1000 gives 128 kbit/s.
    BitRate = int(uint64_t(scan.bytesPerSecond) * 8 / 1000);
    Title = scan.text[0];
    Artist = scan.text[1];
    Album = scan.text[2];
    // A track text that is not a number gives 0.
    Track = WholeNumber(scan.text[3], 0);
    Year = scan.text[4];
    Genre = scan.text[5];
    Comment = scan.text[6];
    return true;
}
