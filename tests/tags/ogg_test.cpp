// Ogg Vorbis: stream facts, comments read and written, the second page
// re-laced with a fresh checksum, and an ID3v2 tag in front kept.
#include "ogg_pages.h"
#include "tag_test_util.h"
#include "tags/id3v2.h"
#include "tags/ogg_vorbis.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace tagtest;

namespace {
// Each test gets a new folder and a freshly encoded a.ogg, so no test sees another's writes. A
// failing encoder stops the test in SetUp, before its body runs.
class OggTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ogg;
    void SetUp() override {
        ogg = MakeOgg(dir.path(), "a.ogg");
        ASSERT_FALSE(ogg.isEmpty()) << "oggenc failed";
    }
};
} // namespace

TEST_F(OggTest, ReadsTheStreamFacts) {
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    EXPECT_EQ(v.ChannelModeID, 2);
    EXPECT_EQ(v.SampleRate, 44100);
    EXPECT_GT(v.BitRateNominal, 0);
    EXPECT_EQ(v.Samples, 44100u);
    EXPECT_NEAR(v.Duration(), 1.0, 0.001);
    EXPECT_TRUE(v.Valid());
    EXPECT_EQ(v.FileSize, QFileInfo(ogg).size());
    EXPECT_TRUE(v.Vendor.startsWith("Xiph.Org libVorbis")) << v.Vendor.toStdString();
    EXPECT_EQ(v.Version, 0);
    // The serial number is compared with the little-endian word at byte 14 of the first page
    // header, after the capture pattern, version, header type and granule position.
    EXPECT_EQ(v.SerialNumber,
              ReadLE32(reinterpret_cast<const uint8_t*>(ReadAll(ogg).constData()) + 14));
    // BitRate is whole-file bytes per second divided by 125, which gives kbit/s: 20000 bytes over
    // 1 s gives 160.
    EXPECT_EQ(v.BitRate(), int(std::lround(v.FileSize / v.Duration() / 125)));
}

TEST_F(OggTest, WritesCommentsThatReadBackAndKeepsTheAudio) {
    const QByteArray pcm = DecodePcm(ogg);
    ASSERT_FALSE(pcm.isEmpty());
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    v.Title = u"Tïtle ☃"_qs;
    v.Artist = "Artist";
    v.Album = "Album";
    v.Track = 4;
    v.Date = "2004";
    v.Genre = "Jazz";
    v.Comment = "  spaced  ";
    v.Composer = "Comp";
    v.Lyrics = "La la";
    v.Url = "http://x/";
    v.Rights = "(c)";
    v.ExtraFields = {"REPLAYGAIN_TRACK_GAIN=-1.0 dB"};
    ASSERT_TRUE(v.WriteTag(ogg));
    EXPECT_FALSE(QFile::exists(ogg + "~"));

    TOggVorbis back;
    ASSERT_TRUE(back.ReadTag(ogg));
    EXPECT_EQ(back.Title, u"Tïtle ☃"_qs);
    EXPECT_EQ(back.Artist, "Artist");
    EXPECT_EQ(back.Track, 4);
    EXPECT_EQ(back.Date, "2004");
    // Surrounding spaces are stripped on the round trip, so "  spaced  " comes back as "spaced".
    EXPECT_EQ(back.Comment, "spaced");
    EXPECT_EQ(back.Lyrics, "La la");
    EXPECT_EQ(back.Rights, "(c)");
    EXPECT_EQ(back.ExtraFields, QStringList{"REPLAYGAIN_TRACK_GAIN=-1.0 dB"});
    EXPECT_EQ(back.Vendor, v.Vendor);

    const QByteArray bytes = ReadAll(ogg);
    // Every page must carry a correct checksum, including the rewritten comment page.
    for (const TestOggPage& p : OggPages(bytes))
        EXPECT_TRUE(p.crcOk) << "page at " << p.offset;
    EXPECT_EQ(DecodePcm(ogg), pcm);

    // RemoveTag clears the fields and the extra fields but keeps the vendor string.
    ASSERT_TRUE(back.RemoveTag(ogg));
    TOggVorbis removed;
    ASSERT_TRUE(removed.ReadTag(ogg));
    EXPECT_EQ(removed.Title, "");
    EXPECT_TRUE(removed.ExtraFields.isEmpty());
    EXPECT_EQ(removed.Vendor, v.Vendor);
    EXPECT_EQ(DecodePcm(ogg), pcm);
}

TEST_F(OggTest, GrowingTheBlockFrom200To300BytesRelacesTheSecondPage) {
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    const QByteArray vendor = v.Vendor.toUtf8();
    // With a one-letter title the packet measures base - 1 bytes, and each further letter adds
    // one. A title of packet - base + 1 letters therefore brings it to exactly packet bytes: if
    // base is 150, titleFor(201) gives 52 letters.
    auto titleFor = [&](int packet) {
        v.Title = "x";
        const int base = int(v.BuildCommentBlock(vendor).size()) + 1;
        return QString(packet - base + 1, 'x');
    };
    const QByteArray original = ReadAll(ogg);
    const QList<TestOggPage> before = OggPages(original);
    ASSERT_GE(before.size(), 3);

    v.Title = titleFor(201);
    ASSERT_TRUE(v.WriteTag(ogg));
    QList<TestOggPage> pages = OggPages(ReadAll(ogg));
    ASSERT_EQ(pages.size(), before.size());
    // 201 bytes fit one lacing value, because a value below 255 ends a packet.
    EXPECT_EQ(uint8_t(pages[1].lacing[0]), 201);

    v.Title = titleFor(301);
    ASSERT_TRUE(v.WriteTag(ogg));
    pages = OggPages(ReadAll(ogg));
    ASSERT_EQ(pages.size(), before.size());
    // 301 bytes need 255 plus 46, a full value followed by the ending one, so the page gains one
    // lacing entry.
    EXPECT_EQ(uint8_t(pages[1].lacing[0]), 255);
    EXPECT_EQ(uint8_t(pages[1].lacing[1]), 46);
    // The values after the comment packet (the setup packet's) are kept.
    qsizetype firstEnd = 0;
    // firstEnd ends up at the old comment packet's last lacing value, the first one below 255. The
    // entries after it belong to the setup packet.
    while (uint8_t(before[1].lacing[firstEnd]) == 255)
        ++firstEnd;
    EXPECT_EQ(pages[1].lacing.mid(2), before[1].lacing.mid(firstEnd + 1));
    EXPECT_TRUE(pages[1].crcOk);
    // Pages after the second are byte for byte the old ones.
    const QByteArray now = ReadAll(ogg);
    // The tails are compared from each file's own third-page offset, because the grown second page
    // moves everything after it.
    EXPECT_EQ(now.mid(pages[2].offset), original.mid(before[2].offset));
}

TEST_F(OggTest, AnId3v2TagInFrontIsReadAroundAndKept) {
    const QByteArray pcm = DecodePcm(ogg);
    TID3v2 id3;
    id3.SetTitle("id3 title");
    ASSERT_TRUE(id3.WriteTag(ogg));
    // The test relies on the ID3v2 writer producing a 4096-byte tag. Those bytes must come through
    // the Ogg write unchanged, and page scanning starts after them.
    const QByteArray tag = ReadAll(ogg).left(4096);

    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    EXPECT_EQ(v.ID3v2Size, 4096);
    EXPECT_TRUE(v.Valid());
    v.Title = "ogg title";
    ASSERT_TRUE(v.WriteTag(ogg));
    const QByteArray bytes = ReadAll(ogg);
    EXPECT_EQ(bytes.left(4096), tag);
    for (const TestOggPage& p : OggPages(bytes, 4096))
        EXPECT_TRUE(p.crcOk);
    TOggVorbis back;
    ASSERT_TRUE(back.ReadTag(ogg));
    EXPECT_EQ(back.Title, "ogg title");
    EXPECT_EQ(DecodePcm(ogg), pcm);
}

TEST_F(OggTest, ABlockNeedingMoreThan255LacingValuesIsRefusedAndTheFileKept) {
    const QByteArray original = ReadAll(ogg);
    TOggVorbis v;
    ASSERT_TRUE(v.ReadTag(ogg));
    v.Lyrics = QString(70000, 'l');
    // 70000 bytes need more than 274 lacing values of 255, beyond the 255 a page can hold (at most
    // 255 × 255 = 65025 bytes). The write must therefore fail and leave the file byte-identical.
    EXPECT_FALSE(v.WriteTag(ogg));
    EXPECT_EQ(ReadAll(ogg), original);
    EXPECT_FALSE(QFile::exists(ogg + "~"));
}
