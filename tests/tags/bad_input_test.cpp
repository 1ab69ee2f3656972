// Hostile and broken files: every reader answers without crashing, hanging or
// reading outside the bytes, and every writer either succeeds without losing
// the audio or fails leaving the file exactly as it was.
#include "tag_test_util.h"
#include "tags/asf_header.h"
#include "tags/byte_source.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/ogg_crc.h"
#include "tags/ogg_vorbis.h"
#include "tags/wav_file.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tagtest;

namespace {

// Builds an ID3v2 header followed by `body`: "ID3", the version byte, two zero bytes, then the
// size as four 7-bit groups, most significant first. For example, 40 gives 00 00 00 28 and
// 0x0FFFFFFF gives 7F 7F 7F 7F. The size is never checked against `body`, so cases can claim more
// or less than they hold.
QByteArray Id3(uint8_t version, uint32_t size, const QByteArray& body) {
    QByteArray h("ID3");
    h += char(version);
    h += QByteArray(2, '\0');
    // With i = 3..0 the shifts are 21, 14, 7 and 0, and each byte keeps its top bit clear.
    for (int i = 3; i >= 0; --i)
        h += char((size >> (7 * i)) & 0x7F);
    return h + body;
}

// Builds one Ogg page: "OggS", version 0, header type (2 begins the stream, 4 ends it), granule,
// serial 0x1234, sequence, a zero checksum, the segment count, the lacing and the data.
QByteArray OggPage(uint8_t type, uint64_t granule, uint32_t seq, const QByteArray& lacing,
                   const QByteArray& data) {
    QByteArray p = "OggS" + QByteArray(1, '\0') + char(type) + LE64(granule) + LE32(0x1234) +
                   LE32(seq) + LE32(0) + char(lacing.size()) + lacing + data;
    // The CRC is taken over the whole page while its checksum field is still zero.
    const uint32_t crc = OggCrc(reinterpret_cast<const uint8_t*>(p.constData()), size_t(p.size()));
    // The checksum sits at offset 22, after 4 + 1 + 1 + 8 + 4 + 4 bytes of header.
    p.replace(22, 4, LE32(crc));
    return p;
}

// Lacing for one packet: size / 255 values of 255, then the remainder. For example, 30 gives {30},
// 300 gives {255, 45}, and 255 gives {255, 0}, where the 0 is needed to end the packet.
QByteArray Lacing(qsizetype size) {
    QByteArray l(size / 255, char(255));
    return l + char(size % 255);
}

// A Vorbis identification packet: 2 channels, 44100 Hz, nominal 128000 bit/s, then the block-size
// byte and the framing byte. It is 7 + 4 + 1 + 4·4 + 1 + 1 = 30 bytes, which is why Ogg() laces it
// with Lacing(30).
QByteArray IdPacket() {
    return "\x01vorbis" + LE32(0) + char(2) + LE32(44100) + LE32(0) + LE32(128000) + LE32(0) +
           char(0xB8) + char(1);
}

// A minimal Ogg Vorbis file; `comments` is the comment packet without framing byte.
QByteArray Ogg(const QByteArray& comments, bool framing = true) {
    // Leaving the framing byte out builds the "ogg no framing bit" case.
    const QByteArray packet = comments + (framing ? QByteArray(1, 1) : QByteArray());
    const QByteArray setup = "\x05vorbis" + QByteArray(20, 's');
    // Three pages: the first holds the identification packet; page 1 holds the comment and setup
    // packets together; the last page has granule 44100, one second at 44100 Hz, and 100 bytes of
    // filler audio.
    return OggPage(2, 0, 0, Lacing(30), IdPacket()) +
           OggPage(0, 0, 1, Lacing(packet.size()) + Lacing(setup.size()), packet + setup) +
           OggPage(4, 44100, 2, Lacing(100), QByteArray(100, 'a'));
}

// `count` is written as given and is not taken from `items`, so a case can declare 2^31 comments
// while holding two.
QByteArray Comments(uint32_t count, const QList<QByteArray>& items) {
    QByteArray c = "\x03vorbis" + LE32(6) + "vendor" + LE32(count);
    for (const QByteArray& item : items)
        c += LE32(uint32_t(item.size())) + item;
    return c;
}

QByteArray Guid(const asf::Guid& g) {
    return QByteArray(reinterpret_cast<const char*>(g.data()), 16);
}

// An ASF object is a 16-byte GUID, a 64-bit little-endian size and the body. The default size 24 +
// body counts the GUID and size fields, and `sizeOverride` lets a case claim 0 or 1 << 30.
QByteArray AsfObject(const asf::Guid& g, const QByteArray& body, int64_t sizeOverride = -1) {
    return Guid(g) + LE64(uint64_t(sizeOverride >= 0 ? sizeOverride : 24 + body.size())) + body;
}

// The default header size 30 covers GUID (16), size (8), object count (4) and the two bytes after
// it. 200 bytes of 'd' follow the header, so readers find data past it.
QByteArray Asf(const QList<QByteArray>& objects, int64_t headerSizeOverride = -1) {
    QByteArray body;
    for (const QByteArray& o : objects)
        body += o;
    const int64_t size = headerSizeOverride >= 0 ? headerSizeOverride : 30 + body.size();
    return Guid(asf::HeaderObject) + LE64(uint64_t(size)) + LE32(uint32_t(objects.size())) +
           "\x01\x02" + body + QByteArray(200, 'd');
}

// The five 16-bit lengths precede the strings, and only the first is set. `titleLen` may disagree
// with `strings`, as in the 0xFFFF and odd-length cases.
QByteArray ContentDescription(uint16_t titleLen, const QByteArray& strings) {
    return AsfObject(asf::ContentDescription,
                     LE16(titleLen) + LE16(0) + LE16(0) + LE16(0) + LE16(0) + strings);
}

// The format chunk always carries 16 bytes of PCM format (44100 Hz, 176400 bytes/s, block align 4,
// 16 bits), whatever `fmtSize` claims. A LIST chunk then declares 0xFFFFFFFF bytes but holds only
// "xxxx".
QByteArray Wav(uint32_t fmtSize, uint32_t riffSize, uint16_t channels) {
    return "RIFF" + LE32(riffSize) + "WAVEfmt " + LE32(fmtSize) + LE16(1) + LE16(channels) +
           LE32(44100) + LE32(176400) + LE16(4) + LE16(16) + "LIST" + LE32(0xFFFFFFFF) + "xxxx";
}

// `what` labels the case in SCOPED_TRACE, and the second test looks cases up by it.
struct BadCase {
    const char* what;
    QByteArray bytes;
};

QList<BadCase> Cases() {
    const QByteArray e0(1, '\0');
    // A well-formed ID3v2.3 text frame: size 3 counts the encoding byte 0 plus "ok".
    const QByteArray tit2 = "TIT2" + BE32(3) + QByteArray(2, '\0') + e0 + "ok";
    const QByteArray tpe1 = "TPE1" + BE32(3) + QByteArray(2, '\0') + e0 + "ok";
    // 255 lacing values of 255: the page declares 255 × 255 bytes, and no value ends the packet.
    QByteArray many(255, char(255));
    // "ogg truncated after the first page" keeps 70 bytes: the first page is 27 + 1 + 30 = 58
    // bytes, so 12 bytes of the second page's header remain.
    return {
        {"id3v2 frame size 0",
         Id3(3, 40, "TIT2" + BE32(0) + QByteArray(2, '\0') + tpe1) + QByteArray(40, '\0')},
        {"id3v2 unknown text encoding",
         Id3(3, 40, "TIT2" + BE32(3) + QByteArray(2, '\0') + "\x07xx" + tpe1) +
             QByteArray(40, '\0')},
        {"id3v2 utf-16 lone surrogates", Id3(3, 20,
                                             "TIT2" + BE32(9) + QByteArray(2, '\0') +
                                                 QByteArray("\x01\xFF\xFE\x00\xD8"
                                                            "A\0\x00\xDC",
                                                            9)) +
                                             QByteArray(20, '\0')},
        {"id3v2 size beyond the file", Id3(3, 0x0FFFFFFF, tit2)},
        {"id3v2 frame larger than the tag",
         Id3(3, 30, "TIT2" + BE32(5000) + QByteArray(2, '\0') + e0 + "x") + QByteArray(40, 'a')},
        {"id3v2 frame size 0xFFFFFFFF",
         Id3(3, 40, tit2 + "TPE1" + BE32(0xFFFFFFFF) + QByteArray(2, '\0') + e0 + "x") +
             QByteArray(40, 'a')},
        {"id3v2 utf-16 odd, no terminator", Id3(3, 16,
                                                "TIT2" + BE32(6) + QByteArray(2, '\0') +
                                                    QByteArray("\x01\xFF\xFE"
                                                               "A\0B",
                                                               6))},
        {"id3v2.2 truncated frames",
         Id3(2, 40, "TT2" + QByteArray("\x00\x00\x09", 3) + e0 + "Ti" + "TP1\x00")},
        {"id3v2 only a header", Id3(4, 0, {})},
        {"id3v1 trailer only", "TAG" + QByteArray(125, '\xFF')},
        {"ogg bad crc",
         [] {
             QByteArray o = Ogg(Comments(1, {"TITLE=x"}));
             // Corrupts the first page's stored CRC; the expectations below still read TITLE from
             // this file.
             o[22] = char(o[22] ^ 0x55);
             return o;
         }()},
        {"ogg 255 lacing values",
         OggPage(2, 0, 0, Lacing(30), IdPacket()) +
             OggPage(0, 0, 1, many, Comments(1, {"TITLE=x"}) + QByteArray(255 * 255, 'p'))},
        {"ogg comment count 2^31", Ogg(Comments(0x80000000u, {"TITLE=x", "ARTIST=y"}))},
        {"ogg comment length beyond the page",
         Ogg(Comments(2, {"TITLE=x"}) + LE32(0x7FFFFFF0) + "ARTIST=y")},
        {"ogg vendor length beyond the page", Ogg("\x03vorbis" + LE32(0xFFFFFFFF) + "v")},
        {"ogg truncated after the first page", Ogg(Comments(1, {"TITLE=x"})).left(70)},
        {"ogg no framing bit", Ogg(Comments(1, {"TITLE=x"}), false)},
        {"asf header object size 0", Asf({AsfObject(asf::FileProperties, QByteArray(80, 'f'), 0)})},
        {"asf object larger than the file",
         Asf({AsfObject(asf::ContentDescription, QByteArray(20, 'c'), 1 << 30)})},
        {"asf header larger than the file", Asf({ContentDescription(4, "A\0\0\0")}, 1 << 30)},
        {"asf header size 0", Asf({ContentDescription(4, "A\0\0\0")}, 0)},
        {"asf string beyond its object", Asf({ContentDescription(0xFFFF, "A\0")})},
        {"asf string of odd length", Asf({ContentDescription(3, "A\0B")})},
        {"asf descriptor count beyond its object",
         Asf({AsfObject(asf::ExtendedContentDescription, LE16(0xFFFF) + LE16(0xFFFF) + "x")})},
        {"wav chunk size 0xFFFFFFFF", Wav(0xFFFFFFFF, 0xFFFFFFFF, 2)},
        {"wav truncated", Wav(16, 36, 2).left(30)},
        {"wav format chunk size 0", Wav(0, 36, 2)},
        {"wav no channels", Wav(16, 36, 0)},
        {"ogg page without segments", OggPage(2, 0, 0, {}, {}) + Ogg(Comments(1, {"TITLE=x"}))},
        {"empty", {}},
    };
}
} // namespace

// No expectations are made: each case passes when every reader returns on the same bytes.
TEST(BadInput, ReadersAnswerWithinTheBytes) {
    for (const BadCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // `c` refers into the list returned by Cases(), which lives for the whole loop, so the
        // source's pointer stays valid.
        const TMemorySource source(reinterpret_cast<const uint8_t*>(c.bytes.constData()),
                                   size_t(c.bytes.size()));
        TID3v1 v1;
        v1.ReadFrom(source);
        TID3v2 v2;
        v2.ReadFrom(source);
        TOggVorbis ogg;
        ogg.ReadFrom(source);
        TWMAfile wma;
        wma.ReadFrom(source);
        TWAVfile wav;
        wav.ReadFrom(source);
    }
}

TEST(BadInput, WhatTheReadersMakeOfThem) {
    const auto source = [](const QByteArray& b) {
        return TMemorySource(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    };
    QList<BadCase> cases = Cases();
    // A misspelt name would give an empty array, which quietly tests the "empty" case.
    auto bytes = [&](const char* what) {
        for (const BadCase& c : cases)
            if (qstrcmp(c.what, what) == 0)
                return c.bytes;
        return QByteArray();
    };
    TID3v2 v2;
    const QByteArray beyond = bytes("id3v2 size beyond the file");
    // A header claiming far more than the file holds still counts as a tag, but its size reads as
    // 0.
    EXPECT_TRUE(v2.ReadFrom(source(beyond)));
    EXPECT_TRUE(v2.Exists);
    EXPECT_EQ(v2.Size, 0);
    const QByteArray huge = bytes("id3v2 frame size 0xFFFFFFFF");
    EXPECT_TRUE(v2.ReadFrom(source(huge)));
    EXPECT_EQ(v2.Title, "ok") << "frames before the broken one are kept";
    const QByteArray odd = bytes("id3v2 utf-16 odd, no terminator");
    EXPECT_TRUE(v2.ReadFrom(source(odd)));
    // The final byte, 'B', has no partner, yet it still comes out as a character.
    EXPECT_EQ(v2.Title, "AB");
    // A frame that cannot be read is passed over; the next one still counts.
    for (const char* skipped : {"id3v2 frame size 0", "id3v2 unknown text encoding"}) {
        EXPECT_TRUE(v2.ReadFrom(source(bytes(skipped)))) << skipped;
        // `v2` is reused across reads, so an empty Title shows that each ReadFrom drops what the
        // previous read found.
        EXPECT_EQ(v2.Title, "") << skipped;
        EXPECT_EQ(v2.Artist, "ok") << skipped;
    }
    // Little-endian UTF-16 after the BOM: 0xD800, 'A', 0xDC00, that is, two surrogates with no
    // partner around a letter.
    EXPECT_TRUE(v2.ReadFrom(source(bytes("id3v2 utf-16 lone surrogates"))));
    EXPECT_TRUE(v2.Title.contains(u'A'));
    EXPECT_TRUE(v2.Title.toUtf8().isValidUtf8());

    TOggVorbis ogg;
    const QByteArray count = bytes("ogg comment count 2^31");
    // The declared count of 2^31 is far beyond the data, yet both comments that are present are
    // kept.
    EXPECT_TRUE(ogg.ReadFrom(source(count)));
    EXPECT_EQ(ogg.Title, "x");
    EXPECT_EQ(ogg.Artist, "y");
    const QByteArray crc = bytes("ogg bad crc");
    EXPECT_TRUE(ogg.ReadFrom(source(crc)));
    EXPECT_EQ(ogg.Title, "x");

    TWMAfile wma;
    const QByteArray zero = bytes("asf header object size 0");
    EXPECT_TRUE(wma.ReadFrom(source(zero)));
    // ReadFrom succeeds here even though the file is then marked invalid.
    EXPECT_FALSE(wma.Valid);

    TWAVfile wav;
    const QByteArray chunk = bytes("wav chunk size 0xFFFFFFFF");
    EXPECT_TRUE(wav.ReadFrom(source(chunk)));
    EXPECT_TRUE(wav.Valid);
    EXPECT_EQ(wav.SampleNumber, 0u);
    // The RIFF size plus the 8-byte chunk header is computed without 32-bit wraparound.
    EXPECT_EQ(wav.FileSize, int64_t(0xFFFFFFFF) + 8);
    EXPECT_EQ(wav.HeaderSize, 0xFFFF + 40);
}

TEST(BadInput, WritersKeepTheFileOrFailWithoutTouchingIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    for (const BadCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const TMemorySource source(reinterpret_cast<const uint8_t*>(c.bytes.constData()),
                                   size_t(c.bytes.size()));
        // ID3v2: success keeps every byte after the old tag (all of them when
        // the header claims more than the file holds).
        WriteAll(path, c.bytes);
        TID3v2 v2;
        v2.SetTitle("new");
        // `kept` is where the old tag ends. If the declared size exceeds the file (e.g. 0x0FFFFFFF
        // in "size beyond the file"), kept is 0 and the whole input must survive at the end.
        const int64_t oldTag = TID3v2::DeclaredTagSize(source);
        const qsizetype kept = oldTag <= c.bytes.size() ? qsizetype(oldTag) : 0;
        if (v2.WriteTag(path))
            EXPECT_TRUE(ReadAll(path).endsWith(c.bytes.mid(kept))) << "id3v2 lost data";
        else
            EXPECT_EQ(ReadAll(path), c.bytes) << "id3v2 failed but changed the file";

        // Ogg and WMA: success gives a file that reads back; failure changes nothing.
        WriteAll(path, c.bytes);
        TOggVorbis ogg;
        // The read result is ignored: the writer is tried on whatever the read left.
        ogg.ReadTag(path);
        ogg.Title = "new";
        if (ogg.WriteTag(path)) {
            TOggVorbis back;
            EXPECT_TRUE(back.ReadTag(path));
            EXPECT_EQ(back.Title, "new");
        } else {
            EXPECT_EQ(ReadAll(path), c.bytes) << "ogg failed but changed the file";
        }

        WriteAll(path, c.bytes);
        // WriteWmaTags takes no path; it writes to the file given to the earlier ReadWmaTags, so
        // that call must come first.
        TWmaMetadataEditor wma;
        TTagsData data;
        wma.ReadWmaTags(path, data);
        data.Title = "new";
        if (wma.WriteWmaTags(data)) {
            TTagsData back;
            EXPECT_TRUE(TWmaMetadataEditor().ReadWmaTags(path, back));
            EXPECT_EQ(back.Title, "new");
        } else {
            EXPECT_EQ(ReadAll(path), c.bytes) << "wma failed but changed the file";
        }
        // No file named after the target with "~" appended may remain after any case.
        EXPECT_FALSE(QFile::exists(path + "~"));
    }
}
