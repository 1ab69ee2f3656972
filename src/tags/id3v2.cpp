/*
 * Reads the known frames of an ID3v2 tag at the start of a file into trimmed text fields and
 * writes them back as a version 2.3 tag. ReadFrom walks the frame headers and keeps at most the
 * first 500 bytes of each recognized frame in a zeroed buffer. It then decodes the buffers by
 * their encoding byte, and a later frame with the same id replaces an earlier one. WriteTag builds
 * header and frames with BuildFrames and pads them. It then either overwrites the old tag in place
 * or copies the new tag plus the bytes after the old tag into a sibling file. DeclaredTagSize is
 * the one rule for where an old tag ends, shared by reading, writing and removal.
 */
#include "tags/id3v2.h"

#include "tags/sibling_file.h"
#include "tags/tag_text.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Index i here is also the Frame enum value, the slot in ReadFrom's kept/have arrays and the write
// order of BuildFrames, so entries must stay in step with that enum.
const std::array<const char*, TID3v2::FrameCount> TID3v2::FrameIds = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM",
    "TENC", "TCOP", "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL"};
// Same frames as FrameIds at the same indices; FrameIndex compares only three bytes for these.
const std::array<const char*, TID3v2::FrameCount> TID3v2::FrameIds22 = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM",
    "TEN", "TCR", "TLA", "WXX", "TOR", "TOA", "TT1", "TOT"};

namespace {
// Positions into FrameIds/FrameIds22; reordering either side breaks both reading and writing.
enum Frame {
    fTitle,
    fArtist,
    fAlbum,
    fTrack,
    fYear,
    fGenre,
    fComment,
    fComposer,
    fEncoder,
    fRights,
    fLanguage,
    fLink,
    fRecorded,
    fOrigArtist,
    fTitle1,
    fOrigAlbum
};

// Frame text beyond this many bytes is cut; a shorter frame leaves the rest of the buffer zero,
// which then ends its text.
constexpr int FrameBufferSize = 500;
using FrameBuffer = std::array<uint8_t, FrameBufferSize>;

// Compares only the id bytes, so the size and flag bytes that follow in the header do not matter;
// -1 tells ReadFrom to skip the frame.
int FrameIndex(const char* id, bool v22) {
    const auto& ids = v22 ? TID3v2::FrameIds22 : TID3v2::FrameIds;
    const size_t len = v22 ? 3 : 4;
    for (int i = 0; i < TID3v2::FrameCount; ++i)
        if (std::memcmp(ids[size_t(i)], id, len) == 0)
            return i;
    return -1;
}

// Encoding 0: the bytes with blanks and zero bytes trimmed at both ends.
QString DecodeLatin(const uint8_t* p, int size) {
    int from = 0;
    int to = size;
    while (from < to && (p[from] == 0 || p[from] == ' '))
        ++from;
    while (to > from && (p[to - 1] == 0 || p[to - 1] == ' '))
        --to;
    // An inner zero ends the text (several strings in one frame: the first counts).
    const void* zero = std::memchr(p + from, 0, size_t(to - from));
    if (zero)
        to = int(static_cast<const uint8_t*>(zero) - p);
    // Example: bytes ' ','a','b',0,'c','d',' ',' ' give from=1 and to=6 after trimming, and the
    // inner zero at 3 sets to=3, so the result is "ab".
    return TrimText(Decode8Bit(QByteArray(reinterpret_cast<const char*>(p + from), to - from)));
}

// Encoding 1: 16-bit little-endian units up to a zero unit; units whose low
// byte is 255 (the byte-order mark among them) are dropped.
QString DecodeUnits(const uint8_t* p, int size) {
    QString text;
    // i + 1 < size keeps both bytes of a unit in range; an odd final byte is ignored.
    for (int i = 0; i + 1 < size; i += 2) {
        const uint16_t unit = ReadLE16(p + i);
        if (unit == 0)
            break;
        if ((unit & 0xFF) != 0xFF)
            text.append(QChar(unit));
    }
    return TrimText(text);
}

// b[0] is the frame's encoding byte. ReadFrom drops frames whose byte exceeds 1, so anything else
// here is 0. That zero byte is passed to DecodeLatin as well, and its leading trim removes it.
QString DecodeText(const FrameBuffer& b) {
    if (b[0] == 1)
        return DecodeUnits(b.data() + 1, FrameBufferSize - 1);
    return DecodeLatin(b.data(), FrameBufferSize);
}

// COMM (after the language) and WXXX: skip the description and its terminator.
QString DecodeAfterDescription(const FrameBuffer& b, int start) {
    // UTF-16 descriptions end on an aligned zero unit, so the scan steps two bytes from start, and
    // i += 2 then skips that terminator. With no terminator inside the buffer the result is empty.
    if (b[0] == 1) {
        int i = start;
        while (i + 1 < FrameBufferSize && (b[size_t(i)] != 0 || b[size_t(i + 1)] != 0))
            i += 2;
        i += 2;
        return i < FrameBufferSize ? DecodeUnits(b.data() + i, FrameBufferSize - i) : QString();
    }
    // For COMM, start 4 skips the encoding byte and the three language bytes; for WXXX, start 1
    // skips only the encoding byte.
    const void* zero = std::memchr(b.data() + start, 0, size_t(FrameBufferSize - start));
    if (!zero)
        return {};
    const int i = int(static_cast<const uint8_t*>(zero) - b.data()) + 1;
    return DecodeLatin(b.data() + i, FrameBufferSize - i);
}

// Each byte carries 7 bits. Example: 00 00 02 01 gives 2 << 7 | 1 = 257.
uint32_t SyncSafe(const uint8_t* p) {
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 |
           uint32_t(p[3] & 0x7F);
}

// The inverse of SyncSafe. Bits above 28 are lost, which is why WriteTag refuses tags whose body
// exceeds 0x0FFFFFFF.
void PutSyncSafe(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (7 * (3 - i))) & 0x7F);
}

// Most significant byte first; version 2.3 frame sizes are plain 32-bit numbers, not syncsafe.
void PutBE32(QByteArray& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.append(char(v >> (8 * i)));
}

bool IsLatin1(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Text frame payload: encoding 0 (ISO-8859-1) when every character fits it,
// else encoding 1 (UTF-16 with byte-order mark), so no character is lost.
QByteArray EncodedText(const QString& text, bool& utf16) {
    utf16 = !IsLatin1(text);
    if (!utf16)
        return text.toLatin1();
    // The byte-order mark FF FE marks little-endian units, which the loop below writes low byte
    // first.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A 10-byte version 2.3 frame header: id, big-endian payload size, two zero flag bytes, then the
// payload.
void AppendFrame(QByteArray& out, const char* id, const QByteArray& payload) {
    out.append(id, 4);
    PutBE32(out, uint32_t(payload.size()));
    out.append(2, '\0');
    out.append(payload);
}

void AppendTextFrame(QByteArray& out, const char* id, const QString& text) {
    bool utf16 = false;
    const QByteArray bytes = EncodedText(text, utf16);
    // The payload starts with the encoding byte DecodeText checks: 0 for Latin-1, 1 for UTF-16.
    AppendFrame(out, id, char(utf16 ? 1 : 0) + bytes);
}

// COMM ("eng", empty description) and WXXX (empty description).
void AppendDescribedFrame(QByteArray& out, const char* id, const char* language,
                          const QString& text) {
    bool utf16 = false;
    const QByteArray bytes = EncodedText(text, utf16);
    // Payload: encoding byte, language (three bytes for COMM, none for WXXX), then an empty
    // description ended by one zero byte, or two in UTF-16, which is where DecodeAfterDescription
    // looks.
    QByteArray payload(1, char(utf16 ? 1 : 0));
    payload.append(language);
    payload.append(utf16 ? 2 : 1, '\0');
    payload.append(bytes);
    AppendFrame(out, id, payload);
}

// pwrite may write fewer bytes than asked, so the loop continues at the advanced offset; EINTR is
// retried, and a zero-byte write counts as failure so the loop cannot spin.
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
} // namespace

// The stored text is trimmed, so BuildFrames' emptiness checks treat blank-only input as absent.
void TID3v2::SetTitle(const QString& text) {
    Title = TrimText(text);
}
void TID3v2::SetArtist(const QString& text) {
    Artist = TrimText(text);
}
void TID3v2::SetAlbum(const QString& text) {
    Album = TrimText(text);
}
void TID3v2::SetYear(const QString& text) {
    Year = TrimText(text);
}
void TID3v2::SetGenre(const QString& text) {
    Genre = TrimText(text);
}
void TID3v2::SetComment(const QString& text) {
    Comment = TrimText(text);
}
void TID3v2::SetComposer(const QString& text) {
    Composer = TrimText(text);
}
void TID3v2::SetEncoder(const QString& text) {
    Encoder = TrimText(text);
}
void TID3v2::SetRights(const QString& text) {
    Rights = TrimText(text);
}
void TID3v2::SetLanguage(const QString& text) {
    Language = TrimText(text);
}
void TID3v2::SetLink(const QString& text) {
    Link = TrimText(text);
}
void TID3v2::SetOriginalArtist(const QString& text) {
    OriginalArtist = TrimText(text);
}

// Assigning a default object clears every field, Exists, VersionID and Size included.
void TID3v2::ResetTag() {
    *this = TID3v2();
}

// A readable file without a tag still returns true, with Exists false.
bool TID3v2::ReadTag(const QString& fileName) {
    ResetTag();
    const TFileSource file(fileName);
    return file.IsOpen() && ReadFrom(file);
}

// Body size from syncsafe bytes 6–9, plus the 10-byte header, plus 10 more when bit 0x10 of the
// flags byte is set. Example: body 257 with that bit gives 277.
int64_t TID3v2::DeclaredTagSize(const TByteSource& source) {
    uint8_t h[10];
    if (!source.ReadAt(0, h, 10) || std::memcmp(h, "ID3", 3) != 0)
        return 0;
    return int64_t(SyncSafe(h + 6)) + 10 + ((h[5] & 0x10) ? 10 : 0);
}

bool TID3v2::ReadFrom(const TByteSource& source) {
    ResetTag();
    uint8_t h[10];
    if (!source.ReadAt(0, h, 10))
        return false;
    if (std::memcmp(h, "ID3", 3) != 0)
        return true;
    Exists = true;
    VersionID = h[3];
    const int64_t declared = DeclaredTagSize(source);
    // A size beyond the source becomes 0, which stops parsing below while Exists stays true.
    Size = declared > source.Size() ? 0 : declared;
    if (VersionID < 2 || VersionID > 4 || Size == 0)
        return true;

    const bool v22 = VersionID == 2;
    // Version 2.2 frame headers are a 3-byte id and a 3-byte size; later versions use 10 bytes.
    const int headerSize = v22 ? 6 : 10;
    std::array<FrameBuffer, FrameCount> kept{};
    std::array<bool, FrameCount> have{};
    int64_t pos = 10;
    while (pos < Size && pos < source.Size()) {
        uint8_t fh[10];
        // A first byte outside A–Z ends the walk; this is how zero padding after the last frame
        // stops it.
        if (!source.ReadAt(pos, fh, headerSize) || fh[0] < 'A' || fh[0] > 'Z')
            break;
        // For 2.2 the size is 24-bit big-endian; for 2.3 and 2.4 it is read as a plain 32-bit
        // big-endian number.
        const int64_t frameSize =
            v22 ? int64_t(fh[3]) << 16 | int64_t(fh[4]) << 8 | fh[5] : int64_t(ReadBE32(fh + 4));
        const int64_t dataStart = pos + headerSize;
        // pos moves on before any skip, so each continue below lands on the next frame header.
        pos = dataStart + frameSize;
        const int index = FrameIndex(reinterpret_cast<const char*>(fh), v22);
        // Unknown ids are skipped, and so are 2.3/2.4 frames with bit 0x80 of the second flag byte
        // set.
        if (index < 0 || (!v22 && (fh[9] & 0x80)))
            continue;
        FrameBuffer buffer{};
        const QByteArray data =
            source.ReadUpTo(dataStart, std::min<int64_t>(frameSize, FrameBufferSize));
        // A nonempty frame whose data cannot be read, such as in a truncated file, ends the walk.
        if (frameSize > 0 && data.isEmpty())
            break;
        std::memcpy(buffer.data(), data.constData(), size_t(data.size()));
        // Encodings other than 0 and 1 are not decoded; the frame is dropped, and an earlier kept
        // frame with the same id stays.
        if (buffer[0] > 1)
            continue;
        kept[size_t(index)] = buffer;
        have[size_t(index)] = true;
    }

    auto text = [&](int i) { return have[size_t(i)] ? DecodeText(kept[size_t(i)]) : QString(); };
    Title = text(fTitle);
    if (Title.isEmpty())
        Title = text(fTitle1);
    Artist = text(fArtist);
    Album = text(fAlbum);
    if (Album.isEmpty())
        Album = text(fOrigAlbum);
    TrackString = text(fTrack);
    // TrackString keeps the whole frame text; Track holds only what LeadingNumber derives from it.
    Track = uint16_t(LeadingNumber(TrackString, 0xFFFF));
    Year = text(fYear);
    if (Year.isEmpty())
        Year = text(fRecorded).left(4);
    Genre = text(fGenre);
    // Only the text after the last ')' remains: "(17)Rock" gives "Rock", and "(17)" alone gives an
    // empty genre.
    const qsizetype close = Genre.lastIndexOf(u')');
    if (close >= 0)
        Genre = TrimText(Genre.mid(close + 1));
    if (have[fComment])
        Comment = DecodeAfterDescription(kept[fComment], 4);
    Composer = text(fComposer);
    Encoder = text(fEncoder);
    Rights = text(fRights);
    Language = text(fLanguage);
    if (have[fLink])
        Link = DecodeAfterDescription(kept[fLink], 1);
    OriginalArtist = text(fOrigArtist);
    return true;
}

QByteArray TID3v2::BuildFrames() const {
    QByteArray out("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    // Aligned with FrameIds. TRCK is built from Track below; TDRC, TIT1 and TOAL are read but
    // never written, so the year goes out as TYER only.
    const std::array<const QString*, FrameCount> values = {
        &Title,   &Artist, &Album,    nullptr, &Year,   &Genre,          &Comment, &Composer,
        &Encoder, &Rights, &Language, &Link,   nullptr, &OriginalArtist, nullptr,  nullptr};
    for (int i = 0; i < FrameCount; ++i) {
        const char* id = FrameIds[size_t(i)];
        // Only a nonzero Track is written, as a bare number; TrackString is not written.
        if (i == fTrack) {
            if (Track != 0)
                AppendTextFrame(out, id, QString::number(Track));
        } else if (i == fComment) {
            if (!Comment.isEmpty())
                AppendDescribedFrame(out, id, "eng", Comment);
        } else if (i == fLink) {
            if (!Link.isEmpty())
                AppendDescribedFrame(out, id, "", Link);
        } else if (values[size_t(i)] && !values[size_t(i)]->isEmpty()) {
            AppendTextFrame(out, id, *values[size_t(i)]);
        }
    }
    return out;
}

bool TID3v2::WriteTag(const QString& fileName) const {
    QByteArray tag = BuildFrames();
    const int64_t needed = tag.size();
    // The tag body must fit the 28 bits a syncsafe size holds.
    if (needed - 10 > 0x0FFFFFFF)
        return false;
    int64_t existing = 0;
    int64_t fileSize = 0;
    {
        const TFileSource file(fileName);
        if (!file.IsOpen())
            return false;
        fileSize = file.Size();
        // The scope closes this TFileSource before the file is opened again for writing.
        existing = DeclaredTagSize(file);
    }
    // A header claiming more than the file holds is no usable tag: its bytes
    // stay behind the new tag as they are rather than being dropped.
    if (existing > fileSize)
        existing = 0;
    // Rebuild when there is no old tag, when it is too small, or when it is larger than PaddedSize
    // so it shrinks. Example: old 2048 and new 700 writes in place with 1348 zero bytes. New 3000
    // with old 2048 rebuilds to 4096, and an old 8192 also rebuilds to 4096.
    const bool rebuild = existing == 0 || existing < needed || existing > PaddedSize;
    const int64_t padding = rebuild ? std::max<int64_t>(PaddedSize - needed, 0) : existing - needed;
    tag.append(qsizetype(padding), '\0');
    // The size field excludes the 10-byte header but covers the padding, so it is written only
    // after padding is appended.
    PutSyncSafe(tag.data() + 6, uint32_t(tag.size() - 10));

    if (!rebuild) {
        // No O_TRUNC: the new tag is exactly `existing` bytes long and overwrites only the old
        // tag, leaving the audio untouched.
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = WriteAllAt(fd, tag.constData(), size_t(tag.size()), 0);
        return ::close(fd) == 0 && ok;
    }
    const TFileSource old(fileName);
    if (!old.IsOpen())
        return false;
    // New tag first, then everything after the old tag. When `existing` was reset to 0, that is
    // the whole old file, header included; Commit then replaces the file.
    TSiblingFile sibling(fileName);
    return sibling.Append(tag) && sibling.AppendRange(old, existing, old.Size() - existing) &&
           sibling.Commit();
}

// Fails when there is no tag or it claims more than the file holds; the in-memory fields are left
// as they are.
bool TID3v2::RemoveTag(const QString& fileName) {
    const TFileSource old(fileName);
    if (!old.IsOpen())
        return false;
    const int64_t existing = DeclaredTagSize(old);
    if (existing == 0 || existing > old.Size())
        return false;
    TSiblingFile sibling(fileName);
    return sibling.AppendRange(old, existing, old.Size() - existing) && sibling.Commit();
}
