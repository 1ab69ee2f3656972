/*
 * Reads and rewrites the tags of WMA/ASF files. ReadWmaTags remembers the file name and, through
 * ReadFrom, fills TTagsData from the content description, the extended descriptors and the stream
 * facts. WriteWmaTags uses the remembered name, so a read must come first. Writing re-reads the
 * header and parses the first object of each tag kind. It then overwrites the fields it knows
 * while keeping every other descriptor, and rebuilds the two objects. Finally it patches the
 * header and file sizes, and writes the new header plus the untouched remainder to a TSiblingFile
 * that is committed only when every step succeeds.
 */
#include "tags/wma_metadata.h"

#include "tags/asf_header.h"
#include "tags/byte_source.h"
#include "tags/sibling_file.h"
#include "tags/tag_text.h"

#include <QFileInfo>

#include <cstring>
#include <vector>

namespace {
// Short cuts text to 255 bytes of UTF-8 through CutUtf8.
constexpr int ShortCapacity = 255;
// 32766 UTF-16 units are 65532 bytes, which fits a 16-bit length.
constexpr int MaxValueUnits = 32766; // a descriptor value length is 16-bit

enum ValueType { tString = 0, tBytes = 1, tBool = 2, tDword = 3, tQword = 4, tWord = 5 };

struct TDescriptor {
    QString name;
    int type = tString;
    QByteArray value;
};

// Every text field goes through this except Comments and Lyrics, which keep their full text.
QString Short(const QString& text) {
    return QString::fromUtf8(CutUtf8(text, ShortCapacity));
}

// Content Description: the five strings title, author, copyright, description, rating.
bool ParseContent(const QByteArray& o, QString (&values)[5]) {
    const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
    // Too small an object, or a string running past it, gives false, and WriteWmaTags then refuses
    // to rewrite. Strings read before the failure stay in values.
    if (o.size() < 34)
        return false;
    int64_t pos = 34;
    for (int i = 0; i < 5; ++i) {
        const int64_t len = ReadLE16(p + 24 + 2 * i);
        if (len > o.size() - pos)
            return false;
        values[i] = asf::Utf16Text(p + pos, len, MaxValueUnits + 1);
        pos += len;
    }
    return true;
}

// Unlike the reader in wma_file.cpp, this keeps every descriptor with its type and raw value
// bytes, so a rewrite can reproduce the ones it does not change. On failure, the descriptors
// parsed so far stay in out.
bool ParseExtended(const QByteArray& o, std::vector<TDescriptor>& out) {
    const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
    const int64_t size = o.size();
    if (size < 26)
        return false;
    const int count = ReadLE16(p + 24);
    int64_t pos = 26;
    for (int i = 0; i < count; ++i) {
        if (pos + 2 > size)
            return false;
        const int64_t nameLen = ReadLE16(p + pos);
        pos += 2;
        if (nameLen + 4 > size - pos)
            return false;
        TDescriptor d;
        d.name = asf::Utf16Text(p + pos, nameLen, MaxValueUnits + 1);
        pos += nameLen;
        d.type = ReadLE16(p + pos);
        const int64_t valueLen = ReadLE16(p + pos + 2);
        pos += 4;
        if (valueLen > size - pos)
            return false;
        d.value = o.mid(qsizetype(pos), qsizetype(valueLen));
        pos += valueLen;
        out.push_back(std::move(d));
    }
    return true;
}

// Values are read little-endian by type, and a bool is read as 32 bits. Any other type, or a value
// too short for its type, gives 0.
uint64_t NumberValue(const TDescriptor& d) {
    const auto* p = reinterpret_cast<const uint8_t*>(d.value.constData());
    const auto n = d.value.size();
    if ((d.type == tDword || d.type == tBool) && n >= 4)
        return ReadLE32(p);
    if (d.type == tQword && n >= 8)
        return ReadLE64(p);
    if (d.type == tWord && n >= 2)
        return ReadLE16(p);
    return 0;
}

// left counts UTF-16 units, so the encoded value stays within the 16-bit byte length the format
// allows.
QByteArray CutUnits(const QString& text) {
    return asf::Utf16Bytes(text.left(MaxValueUnits));
}

// Layout: GUID, an 8-byte size at offset 16, five lengths at 24, then the strings. An empty value
// gets length 0. The size is written last, so it covers the header and every string; with all five
// empty it is 34.
QByteArray BuildContent(const QString (&values)[5]) {
    QByteArray strings[5];
    for (int i = 0; i < 5; ++i)
        strings[i] = values[i].isEmpty() ? QByteArray() : CutUnits(values[i]);
    QByteArray o(34, '\0');
    auto* p = reinterpret_cast<uint8_t*>(o.data());
    std::memcpy(p, asf::ContentDescription.data(), 16);
    for (int i = 0; i < 5; ++i)
        WriteLE16(p + 24 + 2 * i, uint16_t(strings[i].size()));
    for (const QByteArray& s : strings)
        o.append(s);
    WriteLE64(reinterpret_cast<uint8_t*>(o.data()) + 16, uint64_t(o.size()));
    return o;
}

// The size at offset 16 is written after every descriptor is appended. The count is cut to 16
// bits, which is why WriteWmaTags refuses more than 0xFFFF descriptors.
QByteArray BuildExtended(const std::vector<TDescriptor>& list) {
    QByteArray o(26, '\0');
    auto* p = reinterpret_cast<uint8_t*>(o.data());
    std::memcpy(p, asf::ExtendedContentDescription.data(), 16);
    WriteLE16(p + 24, uint16_t(list.size()));
    for (const TDescriptor& d : list) {
        const QByteArray name = CutUnits(d.name);
        uint8_t n[2];
        WriteLE16(n, uint16_t(name.size()));
        o.append(reinterpret_cast<const char*>(n), 2);
        o.append(name);
        WriteLE16(n, uint16_t(d.type));
        o.append(reinterpret_cast<const char*>(n), 2);
        WriteLE16(n, uint16_t(d.value.size()));
        o.append(reinterpret_cast<const char*>(n), 2);
        o.append(d.value);
    }
    WriteLE64(reinterpret_cast<uint8_t*>(o.data()) + 16, uint64_t(o.size()));
    return o;
}
} // namespace

bool TWmaMetadataEditor::ReadWmaTags(const QString& fileName, TTagsData& data) {
    data = TTagsData();
    // The name is kept even when the file cannot be opened, and WriteWmaTags later checks again
    // that it exists.
    fileName_ = fileName;
    const TFileSource file(fileName);
    return file.IsOpen() && ReadFrom(file, data);
}

bool TWmaMetadataEditor::ReadFrom(const TByteSource& file, TTagsData& data) {
    data = TTagsData();
    asf::THeader header;
    if (!asf::ReadHeader(file, header))
        return false;
    QString composer, albumArtist;
    for (const asf::TObject& object : header.objects) {
        // Every object is read, with no check on short reads. A short buffer simply fails the size
        // tests below.
        const QByteArray o = file.ReadUpTo(object.offset, object.size);
        const auto* p = reinterpret_cast<const uint8_t*>(o.constData());
        if (object.guid == asf::FileProperties && o.size() >= 104) {
            // The file size is at offset 40 and the play duration at 64, in 100-ns units. The
            // preroll at 80 is in milliseconds, and × 10000 brings it to 100-ns units. Play
            // 2,000,000,000 with preroll 3000 gives (2,000,000,000 − 30,000,000) / 10000 = 197,000
            // ms.
            data.FileSize = int64_t(ReadLE64(p + 40));
            const uint64_t play = ReadLE64(p + 64);
            const uint64_t preroll = ReadLE64(p + 80) * 10000;
            data.Duration = int64_t((play > preroll ? play - preroll : play) / 10000);
            // The maximum bitrate is only a fallback when no bitrate has been set yet.
            if (data.BitRate == 0)
                data.BitRate = ReadLE32(p + 100);
        } else if (object.guid == asf::StreamProperties && o.size() >= 90) {
            // Bytes per second × 8 gives bits per second. This value replaces a fallback whatever
            // the object order.
            data.BitRate = ReadLE32(p + 86) * 8;
        } else if (object.guid == asf::ContentDescription) {
            QString v[5];
            // The parse result is not checked. Strings it did not reach stay empty and are still
            // assigned.
            ParseContent(o, v);
            data.Title = Short(v[0]);
            data.Artist = Short(v[1]);
            data.Rights = Short(v[2]);
            data.Comments = v[3];
        } else if (object.guid == asf::ExtendedContentDescription) {
            std::vector<TDescriptor> list;
            ParseExtended(o, list);
            for (const TDescriptor& d : list) {
                // Descriptors are handled in file order, so a later duplicate overrides an earlier
                // one. They also override the content description fields when they come later in
                // the header.
                const QString name = TrimText(d.name).toUpper();
                if (d.type == tBool && name == "ISVBR")
                    data.VBR = NumberValue(d) != 0;
                else if (d.type == tDword && name == "BITRATE")
                    data.BitRate = uint32_t(NumberValue(d));
                else if (d.type == tQword && name == "FILESIZE")
                    data.FileSize = int64_t(NumberValue(d));
                else if (d.type == tQword && name == "DURATION")
                    data.Duration = int64_t(NumberValue(d) / 10000);
                // Numeric descriptors were handled above; only strings go on to the name match.
                if (d.type != tString)
                    continue;
                const QString value =
                    asf::Utf16Text(reinterpret_cast<const uint8_t*>(d.value.constData()),
                                   d.value.size(), MaxValueUnits + 1);
                if (name == "WM/ENCODEDBY")
                    data.Encoder = Short(value);
                else if (name == "WMFSDKVERSION")
                    data.SDKVersion = Short(value);
                else if (name == "WM/GENRE")
                    data.Genre = Short(value);
                else if (name == "AUTHOR")
                    data.Artist = Short(value);
                else if (name == "TITLE")
                    data.Title = Short(value);
                else if (name == "WM/ALBUMTITLE")
                    data.Album = Short(value);
                else if (name == "WM/COMPOSER")
                    composer = Short(value);
                else if (name == "WM/ALBUMARTIST")
                    albumArtist = Short(value);
                else if (name == "WM/URL")
                    data.Url = Short(value);
                else if (name == "WM/YEAR")
                    data.Year = Short(value);
                else if (name == "WM/TRACKNUMBER")
                    data.Track = Short(value);
                else if (name == "DESCRIPTION")
                    data.Comments = value;
                else if (name == "WM/LYRICS")
                    data.Lyrics = value;
                else if (name == "COPYRIGHT")
                    data.Rights = Short(value);
            }
        }
    }
    // The album artist is used only when no composer was found.
    data.Composer = composer.isEmpty() ? albumArtist : composer;
    return true;
}

bool TWmaMetadataEditor::WriteWmaTags(const TTagsData& data) {
    // fileName_ is set only by ReadWmaTags, so without a prior read nothing is written.
    if (fileName_.isEmpty() || !QFileInfo::exists(fileName_))
        return false;
    const TFileSource old(fileName_);
    asf::THeader header;
    // Only a header whose objects add up exactly is rebuilt; anything else
    // would risk cutting into the audio data.
    if (!old.IsOpen() || !asf::ReadHeader(old, header) || !header.complete)
        return false;

    QString content[5];
    std::vector<TDescriptor> extended;
    int contentAt = -1;
    int extendedAt = -1;
    QList<QByteArray> objects;
    for (const asf::TObject& object : header.objects) {
        const QByteArray o = old.ReadUpTo(object.offset, object.size);
        if (o.size() != object.size)
            return false;
        // Only the first object of each tag kind is parsed and replaced; later duplicates are
        // copied unchanged.
        if (object.guid == asf::ContentDescription && contentAt < 0) {
            if (!ParseContent(o, content))
                return false;
            contentAt = int(objects.size());
        } else if (object.guid == asf::ExtendedContentDescription && extendedAt < 0) {
            if (!ParseExtended(o, extended))
                return false;
            extendedAt = int(objects.size());
        }
        // Every object, changed or not, is kept in its header order.
        objects.append(o);
    }

    // The rating in content[4] keeps the value read from the file.
    content[0] = data.Title;
    content[1] = data.Artist;
    content[2] = data.Rights;
    content[3] = data.Comments;
    // Each pair maps a descriptor name to a data field. The match is trimmed and case-insensitive,
    // and the last match is the one updated. A field is written even when empty; its descriptor is
    // not removed.
    const std::pair<const char*, const QString*> attributes[] = {
        {"WM/EncodedBy", &data.Encoder}, {"WM/Genre", &data.Genre},
        {"WM/Composer", &data.Composer}, {"WM/AlbumTitle", &data.Album},
        {"WM/Year", &data.Year},         {"WM/TrackNumber", &data.Track},
        {"WM/URL", &data.Url},           {"WM/Lyrics", &data.Lyrics}};
    for (const auto& [name, value] : attributes) {
        TDescriptor* found = nullptr;
        for (TDescriptor& d : extended)
            if (TrimText(d.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                found = &d;
        if (!found) {
            extended.push_back({QString::fromLatin1(name), tString, {}});
            // The pointer is taken after push_back, so it stays valid for this pass of the loop.
            found = &extended.back();
        }
        found->type = tString;
        found->value = CutUnits(*value);
    }
    // The descriptor count field holds only 16 bits.
    if (extended.size() > 0xFFFF)
        return false;

    // A tag object missing from the file is appended at the end of the header.
    if (contentAt >= 0)
        objects[contentAt] = BuildContent(content);
    else
        objects.append(BuildContent(content));
    if (extendedAt >= 0)
        objects[extendedAt] = BuildExtended(extended);
    else
        objects.append(BuildExtended(extended));

    // The header prefix is copied from the old file; its total size at offset 16 and object count
    // at 24 are then rewritten.
    QByteArray head(asf::HeaderPrefixSize, '\0');
    old.ReadAt(0, head.data(), asf::HeaderPrefixSize);
    for (const QByteArray& o : objects)
        head.append(o);
    auto* h = reinterpret_cast<uint8_t*>(head.data());
    WriteLE64(h + 16, uint64_t(head.size()));
    WriteLE32(h + 24, uint32_t(objects.size()));
    // Everything after the old header is copied unchanged.
    const int64_t rest = old.Size() - header.size;
    // The file properties object records the size of the whole file.
    int64_t at = asf::HeaderPrefixSize;
    // at tracks each object's offset in the new header, so the file size can be patched in place
    // at offset 40 of the file properties object.
    for (const QByteArray& o : objects) {
        if (asf::IsGuid(reinterpret_cast<const uint8_t*>(o.constData()), asf::FileProperties) &&
            o.size() >= 48)
            WriteLE64(h + at + 40, uint64_t(head.size() + rest));
        at += o.size();
    }

    TSiblingFile sibling(fileName_);
    // Commit is reached only when both appends succeed.
    return sibling.Append(head) && sibling.AppendRange(old, header.size, rest) && sibling.Commit();
}
