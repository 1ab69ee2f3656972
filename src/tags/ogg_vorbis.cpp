/*
 * Reads an Ogg Vorbis file's identification and comment headers into fields and rewrites its
 * comment page. ReadLayout finds the first page after any ID3v2 tag, takes stream facts from the
 * identification packet, then reads the second page and parses its comment packet with
 * ReadComments. The positions found are kept in a TOggLayout, so WriteTag can rebuild just that
 * page. It keeps the packets after the comments and copies the rest of the file around the new
 * page through a sibling file. Duration uses the last page's granule position, or the nominal
 * bitrate when that is 0.
 */
#include "tags/ogg_vorbis.h"

#include "tags/id3v2.h"
#include "tags/ogg_crc.h"
#include "tags/sibling_file.h"
#include "tags/tag_text.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <vector>

// Index i matches the Field enum; names are compared after the caller upper-cases them.
const std::array<const char*, 13> TOggVorbis::FieldNames = {
    "TITLE",     "ARTIST",      "ALBUM",    "TRACKNUMBER", "DATE", "GENRE",    "COMMENT",
    "PERFORMER", "DESCRIPTION", "COMPOSER", "LYRICS",      "URL",  "COPYRIGHT"};

namespace {
constexpr int PageHeaderSize = 27;
constexpr int IdHeaderSize = 30;
// At most this many bytes of an item are kept for parsing, so long items are cut; pos still skips
// the item's full length.
constexpr int ItemExamined = 5000;

enum Field {
    fTitle,
    fArtist,
    fAlbum,
    fTrack,
    fDate,
    fGenre,
    fComment,
    fPerformer,
    fDescription,
    fComposer,
    fLyrics,
    fUrl,
    fRights
};

// Where the pieces of the first two pages lie, as found by one read.
struct TOggLayout {
    int64_t page2 = 0;                // offset of the second page
    std::vector<uint8_t> page2Header; // its 27-byte header
    std::vector<uint8_t> page2Lacing; // its lacing values
    int64_t page2Data = 0;            // offset of its data
    QByteArray page2Body;             // its data, as the lacing values give it
    bool hasComments = false;
    int64_t commentsEnd = -1;      // offset after the last item (the framing byte)
    bool commentsComplete = false; // every announced item lay within the page
    QByteArray vendor;
};

int FieldIndex(const QByteArray& name) {
    for (size_t i = 0; i < TOggVorbis::FieldNames.size(); ++i)
        if (name == TOggVorbis::FieldNames[i])
            return int(i);
    return -1;
}

QString FromUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

// 0 when there is no tag or it claims more than the file, so the Ogg search starts at offset 0.
int64_t Id3v2SizeOf(const TByteSource& source) {
    const int64_t size = TID3v2::DeclaredTagSize(source);
    return size > source.Size() ? 0 : size;
}

// Reads the comment items from the second page's data. Fills `fields`,
// `extra` and the layout's vendor and end of comments.
void ReadComments(TOggLayout& layout, std::array<QString, 13>& fields, bool (&have)[13],
                  QStringList& extra) {
    const QByteArray& body = layout.page2Body;
    const auto* b = reinterpret_cast<const uint8_t*>(body.constData());
    const int64_t size = body.size();
    // 7 skips the packet type byte and "vorbis".
    int64_t pos = 7;
    // After the vendor, remaining is replaced by the item count read from the packet. Example: a
    // count of 2 reads two more items.
    int64_t remaining = 1; // the vendor; the item count follows it
    bool countRead = false;
    while (remaining > 0) {
        if (pos + 4 > size)
            return;
        const int64_t length = ReadLE32(b + pos);
        pos += 4;
        // An item running past the page body stops parsing with commentsComplete false, which
        // WriteTag refuses.
        if (length > size - pos)
            return;
        const QByteArray item =
            body.mid(qsizetype(pos), qsizetype(std::min<int64_t>(length, ItemExamined)));
        pos += length;
        --remaining;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0) {
            // Only the first item without '=' becomes the vendor.
            if (layout.vendor.isEmpty())
                layout.vendor = item;
        } else {
            const QByteArray name = item.left(eq).toUpper();
            const QString value = TrimText(FromUtf8(item.mid(eq + 1)));
            const int index = FieldIndex(name);
            if (index >= 0) {
                fields[size_t(index)] = value;
                have[index] = true;
            } else {
                // Unknown names are kept as upper-cased "NAME=value" in ExtraFields, and
                // BuildCommentBlock writes them back.
                extra.append(QString::fromUtf8(name) + u'=' + value);
            }
        }
        if (!countRead) {
            if (pos + 4 > size)
                return;
            remaining = ReadLE32(b + pos);
            pos += 4;
            countRead = true;
        }
        layout.commentsEnd = layout.page2Data + pos;
    }
    // After the last item pos points at the framing byte.
    layout.commentsEnd = layout.page2Data + pos;
    layout.commentsComplete = true;
}

// Reads the facts of the first page and the comments of the second.
bool ReadLayout(const TByteSource& source, TOggVorbis& ogg, TOggLayout& layout,
                std::array<QString, 13>& fields, bool (&have)[13]) {
    ogg.FileSize = source.Size();
    ogg.ID3v2Size = Id3v2SizeOf(source);
    uint8_t h[PageHeaderSize];
    if (!source.ReadAt(ogg.ID3v2Size, h, PageHeaderSize) || std::memcmp(h, "OggS", 4) != 0)
        return false;
    ogg.Version = h[4];
    ogg.SerialNumber = ReadLE32(h + 14);
    // The identification packet starts after the page header and its lacing values; h[26] is the
    // segment count.
    const int64_t idAt = ogg.ID3v2Size + PageHeaderSize + h[26];
    uint8_t id[IdHeaderSize];
    if (!source.ReadAt(idAt, id, IdHeaderSize) || id[0] != 1 ||
        std::memcmp(id + 1, "vorbis", 6) != 0)
        return false;
    // Vorbis identification header: channels at 11, sample rate at 12, signed nominal bitrate in
    // bit/s at 20, stored here in kbit/s.
    ogg.ChannelModeID = id[11];
    ogg.SampleRate = int(ReadLE32(id + 12));
    ogg.BitRateNominal = int(int32_t(ReadLE32(id + 20)) / 1000);

    // The second page is taken to start right after the 30-byte identification packet.
    layout.page2 = idAt + IdHeaderSize;
    layout.page2Header.resize(PageHeaderSize);
    if (!source.ReadAt(layout.page2, layout.page2Header.data(), PageHeaderSize))
        return true;
    layout.page2Lacing.resize(layout.page2Header[26]);
    if (!source.ReadAt(layout.page2 + PageHeaderSize, layout.page2Lacing.data(),
                       int64_t(layout.page2Lacing.size())))
        return true;
    layout.page2Data = layout.page2 + PageHeaderSize + int64_t(layout.page2Lacing.size());
    int64_t bodySize = 0;
    for (uint8_t v : layout.page2Lacing)
        bodySize += v;
    layout.page2Body = source.ReadUpTo(layout.page2Data, bodySize);
    if (layout.page2Body.size() < 7 ||
        std::memcmp(layout.page2Body.constData(), "\x03vorbis", 7) != 0)
        return true;
    layout.hasComments = true;
    ReadComments(layout, fields, have, ogg.ExtraFields);
    return true;
}

// Granule position of the last page, found by searching backwards.
uint32_t LastGranule(const TByteSource& source) {
    // Windows step back by 4991 bytes but are 5001 long, so neighbours overlap by 10 bytes; 50
    // windows cover about 250 KB from the end.
    constexpr int64_t Window = 5001;
    const int64_t size = source.Size();
    for (int i = 1; i <= 50; ++i) {
        const int64_t start = std::max<int64_t>(size - (4991 * int64_t(i) + 10), 0);
        const QByteArray w = source.ReadUpTo(start, Window);
        for (qsizetype at = w.lastIndexOf("OggS"); at >= 0; at = w.lastIndexOf("OggS", at - 1)) {
            // The granule's low 32 bits sit 6 bytes after "OggS". at + 10 keeps them inside the
            // window; the last match in the file wins.
            if (at + 10 <= w.size())
                return ReadLE32(reinterpret_cast<const uint8_t*>(w.constData()) + at + 6);
            if (at == 0)
                break;
        }
        if (start == 0)
            break;
    }
    return 0;
}

void AppendItem(QByteArray& out, const QByteArray& item) {
    uint8_t len[4];
    WriteLE32(len, uint32_t(item.size()));
    out.append(reinterpret_cast<const char*>(len), 4);
    out.append(item);
}
} // namespace

// Example of the fallback: 1,000,000 bytes at 128 kbit/s with 2 channels gives 1e6 / 128 / 2 / 125
// * 2 = 62.5 s.
double TOggVorbis::Duration() const {
    if (Samples > 0 && SampleRate > 0)
        return double(Samples) / SampleRate;
    if (BitRateNominal != 0 && ChannelModeID != 0)
        return double(FileSize - ID3v2Size) / BitRateNominal / ChannelModeID / 125.0 * 2.0;
    return 0;
}

int TOggVorbis::BitRate() const {
    const double d = Duration();
    // Bytes per second divided by 125, rounded: 1,000,000 bytes over 62.5 s gives 128.
    return d > 0 ? int(std::lround(double(FileSize - ID3v2Size) / d / 125.0)) : 0;
}

bool TOggVorbis::Valid() const {
    return (ChannelModeID == 1 || ChannelModeID == 2 || ChannelModeID == 6) && SampleRate > 0 &&
           Duration() > 0.1 && int16_t(BitRate()) != 0;
}

void TOggVorbis::ResetTag() {
    *this = TOggVorbis();
}

bool TOggVorbis::ReadTag(const QString& fileName) {
    ResetTag();
    const TFileSource file(fileName);
    return file.IsOpen() && ReadFrom(file);
}

bool TOggVorbis::ReadFrom(const TByteSource& source) {
    ResetTag();
    TOggLayout layout;
    std::array<QString, 13> f;
    bool have[13] = {};
    if (!ReadLayout(source, *this, layout, f, have)) {
        // Clears whatever facts ReadLayout set before failing.
        ResetTag();
        return false;
    }
    Vendor = Decode8Bit(layout.vendor);
    Title = f[fTitle];
    // PERFORMER is used only when no ARTIST item exists at all, not when ARTIST is empty; COMMENT
    // and DESCRIPTION follow the same rule.
    Artist = have[fArtist] ? f[fArtist] : f[fPerformer];
    Album = f[fAlbum];
    Track = LeadingNumber(f[fTrack], 255);
    Date = f[fDate];
    Genre = f[fGenre];
    Comment = have[fComment] ? f[fComment] : f[fDescription];
    Composer = f[fComposer];
    Lyrics = f[fLyrics];
    Url = f[fUrl];
    Rights = f[fRights];
    // 0 when no page was found, which sends Duration to its nominal-bitrate estimate.
    Samples = LastGranule(source);
    return true;
}

QByteArray TOggVorbis::BuildCommentBlock(const QByteArray& vendor) const {
    // PERFORMER and DESCRIPTION are read as fallbacks but are not in this list, so a rewrite does
    // not carry them.
    const std::array<std::pair<const char*, QString>, 11> values = {
        {{"TITLE", Title},
         {"ARTIST", Artist},
         {"ALBUM", Album},
         {"TRACKNUMBER", Track != 0 ? QString::number(Track) : QString()},
         {"DATE", Date},
         {"GENRE", Genre},
         {"COMMENT", Comment},
         {"COMPOSER", Composer},
         {"LYRICS", Lyrics},
         {"URL", Url},
         {"COPYRIGHT", Rights}}};
    QList<QByteArray> items;
    for (const auto& [name, value] : values) {
        const QString v = TrimText(value);
        if (!v.isEmpty())
            items.append(QByteArray(name) + '=' + v.toUtf8());
    }
    for (const QString& extra : ExtraFields)
        items.append(extra.toUtf8());
    // The framing byte is not part of the block; WriteTag appends the old one after it.
    QByteArray out("\x03vorbis", 7);
    AppendItem(out, vendor);
    uint8_t count[4];
    WriteLE32(count, uint32_t(items.size()));
    out.append(reinterpret_cast<const char*>(count), 4);
    for (const QByteArray& item : items)
        AppendItem(out, item);
    return out;
}

bool TOggVorbis::WriteTag(const QString& fileName) const {
    const TFileSource old(fileName);
    if (!old.IsOpen())
        return false;
    TOggVorbis facts;
    TOggLayout layout;
    std::array<QString, 13> f;
    bool have[13] = {};
    if (!ReadLayout(old, facts, layout, f, have) || !layout.hasComments || !layout.commentsComplete)
        return false;

    // The old comment packet: the lacing values up to the first one below 255.
    // A packet that does not end on this page is not rewritten.
    size_t oldValues = 0;
    int64_t oldPacket = 0;
    while (oldValues < layout.page2Lacing.size() && layout.page2Lacing[oldValues] == 255)
        oldPacket += layout.page2Lacing[oldValues++];
    if (oldValues == layout.page2Lacing.size())
        return false;
    oldPacket += layout.page2Lacing[oldValues++];
    // The framing byte's offset in the page body must fall inside the old packet.
    const int64_t framingAt = layout.commentsEnd - layout.page2Data;
    if (framingAt >= oldPacket || layout.page2Body.size() < oldPacket)
        return false;

    const QByteArray block = BuildCommentBlock(layout.vendor);
    // Packet length includes the framing byte. Example: p=600 gives lacing 255,255,90; p=510 gives
    // 255,255,0, where the trailing 0 ends the packet.
    const int64_t p = block.size() + 1;
    std::vector<uint8_t> lacing(size_t(p / 255), 255);
    lacing.push_back(uint8_t(p % 255));
    // Lacing values of the packets after the comments are kept as they were.
    lacing.insert(lacing.end(), layout.page2Lacing.begin() + qsizetype(oldValues),
                  layout.page2Lacing.end());
    if (lacing.size() > 255)
        return false;

    QByteArray page(reinterpret_cast<const char*>(layout.page2Header.data()), PageHeaderSize);
    page[26] = char(lacing.size());
    // The CRC field is zeroed because the checksum is computed over the page with that field zero.
    std::memset(page.data() + 22, 0, 4);
    page.append(reinterpret_cast<const char*>(lacing.data()), qsizetype(lacing.size()));
    page.append(block);
    page.append(layout.page2Body.at(qsizetype(framingAt)));
    page.append(layout.page2Body.mid(qsizetype(oldPacket)));
    WriteLE32(reinterpret_cast<uint8_t*>(page.data()) + 22,
              OggCrc(reinterpret_cast<const uint8_t*>(page.constData()), size_t(page.size())));

    // Offset just past the old second page; the file is rebuilt as everything before page two, the
    // new page, then this remainder.
    const int64_t rest = layout.page2Data + layout.page2Body.size();
    TSiblingFile sibling(fileName);
    return sibling.AppendRange(old, 0, layout.page2) && sibling.Append(page) &&
           sibling.AppendRange(old, rest, old.Size() - rest) && sibling.Commit();
}

// Clears the editable fields and extras in this object, then writes, so only the vendor remains in
// the comments; stream facts stay.
bool TOggVorbis::RemoveTag(const QString& fileName) {
    Title.clear();
    Artist.clear();
    Album.clear();
    Track = 0;
    Date.clear();
    Genre.clear();
    Comment.clear();
    Composer.clear();
    Lyrics.clear();
    Url.clear();
    Rights.clear();
    ExtraFields.clear();
    return WriteTag(fileName);
}
