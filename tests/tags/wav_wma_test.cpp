// WAV header facts and Windows Media attributes.
#include "tag_test_util.h"
#include "tags/wav_file.h"
#include "tags/wma_file.h"
#include "tags/wma_metadata.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tagtest;

namespace {

// RIFF header with a format chunk of `fmtSize` bytes, then `after` (the next chunks).
QByteArray Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t fmtSize,
               const QByteArray& after, uint32_t riffSize) {
    // Block align is bytes per frame, and the byte rate follows from it: 2 channels × 16 bits / 8
    // = 4, so 44100 Hz gives 176400 bytes per second. A fmtSize above 16 pads the chunk with zero
    // bytes; 20 adds 4.
    const uint16_t align = uint16_t(channels * bits / 8);
    QByteArray fmt =
        LE16(format) + LE16(channels) + LE32(rate) + LE32(rate * align) + LE16(align) + LE16(bits);
    fmt.append(QByteArray(int(fmtSize) - 16, '\0'));
    // The RIFF size is taken as given, not computed, so a case can state it apart from the bytes.
    return "RIFF" + LE32(riffSize) + "WAVEfmt " + LE32(fmtSize) + fmt + after;
}
} // namespace

TEST(Wav, HeaderTable) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool valid;
        QString format;
        int64_t headerSize;
        double duration;
    };
    // One second of 16-bit stereo at 44100 Hz: 44100 frames of 4 bytes each.
    const QByteArray second(44100 * 4, '\0');
    // The expected header size counts 12 bytes of RIFF/WAVE, 8 plus the fmt size, any fact chunk,
    // and 8 for the data header. That makes 12 + 24 + 8 = 44 for PCM and 12 + 28 + 12 + 8 = 60 for
    // the ADPCM case. The ADPCM case lasts 2.0 s from the fact count of 16000 samples at 8000 Hz;
    // its 4000 data bytes at 4-bit mono would give only 1 s.
    const Case cases[] = {
        {"pcm stereo", Wav(1, 2, 44100, 16, 16, "data" + LE32(44100 * 4) + second, 36 + 44100 * 4),
         true, "Windows PCM", 44, 1.0},
        {"three channels", Wav(1, 3, 44100, 16, 16, "data" + LE32(0), 36), false, "", 0, 0},
        {"ima adpcm with fact",
         Wav(17, 1, 8000, 4, 20,
             "fact" + LE32(4) + LE32(16000) + "data" + LE32(4000) + QByteArray(4000, '\0'),
             48 + 4000),
         true, "DVI/IMA ADPCM", 60, 2.0},
        {"zero seconds", Wav(1, 1, 8000, 8, 16, "data" + LE32(0), 36), true, "Windows PCM", 44, 0},
        {"not riff", "RIFX" + Wav(1, 2, 44100, 16, 16, "data" + LE32(0), 36).mid(4), false, "", 0,
         0},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath("a.wav");
        WriteAll(path, c.bytes);
        TWAVfile wav;
        // ReadTag succeeds even for the invalid cases, which show only through Valid, an empty
        // Format and zero values.
        ASSERT_TRUE(wav.ReadTag(path)) << c.what;
        EXPECT_EQ(wav.Valid, c.valid) << c.what;
        EXPECT_EQ(wav.Format(), c.format) << c.what;
        EXPECT_EQ(wav.HeaderSize, c.headerSize) << c.what;
        EXPECT_DOUBLE_EQ(wav.Duration(), c.duration) << c.what;
    }
    // A missing file makes ReadTag itself fail.
    EXPECT_FALSE(TWAVfile().ReadTag(dir.filePath("missing.wav")));
}

TEST(Wav, ReadsAnEncodedFile) {
    QTemporaryDir dir;
    const QString path = MakeWav(dir.path(), "a.wav");
    ASSERT_FALSE(path.isEmpty());
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadTag(path));
    EXPECT_TRUE(wav.Valid);
    EXPECT_EQ(wav.ChannelMode(), "Stereo");
    EXPECT_EQ(wav.SampleRate, 44100u);
    EXPECT_EQ(wav.BitsPerSample, 16);
    EXPECT_EQ(wav.BlockAlign, 4);
    EXPECT_EQ(wav.FileSize, QFileInfo(path).size());
    EXPECT_NEAR(wav.Duration(), 1.0, 0.001);
}

TEST(Wma, ReadsFactsAndAttributesOfAnEncodedFile) {
    QTemporaryDir dir;
    const QString path = MakeWma(dir.path(), "a.wma");
    ASSERT_FALSE(path.isEmpty());
    TWMAfile wma;
    ASSERT_TRUE(wma.ReadTag(path));
    EXPECT_TRUE(wma.Valid);
    EXPECT_EQ(wma.ChannelModeID, 2);
    EXPECT_EQ(wma.SampleRate, 44100);
    // BitRate is in kbit/s, matching the 64k given to the encoder.
    EXPECT_EQ(wma.BitRate, 64);
    EXPECT_GT(wma.Duration, 0.5);
    EXPECT_LT(wma.Duration, 2.0);
    EXPECT_EQ(wma.Title, "");
}

TEST(Wma, WritesAttributesThatReadBackAndKeepsTheAudio) {
    QTemporaryDir dir;
    const QString path = MakeWma(dir.path(), "a.wma");
    ASSERT_FALSE(path.isEmpty());
    const QByteArray pcm = DecodePcm(path);
    ASSERT_FALSE(pcm.isEmpty());
    TWmaMetadataEditor editor;
    TTagsData data;
    ASSERT_TRUE(editor.ReadWmaTags(path, data));
    EXPECT_EQ(data.FileSize, QFileInfo(path).size());
    data.Title = u"Tïtle"_qs;
    data.Artist = "Artist";
    data.Album = "Album";
    data.Genre = "Rock";
    data.Year = "1999";
    data.Track = "7";
    data.Encoder = "Enc";
    data.Composer = "Comp";
    data.Url = "http://x/";
    data.Rights = "(c)";
    data.Comments = "Comments";
    data.Lyrics = u"Ly\nrics"_qs;
    // WriteWmaTags takes no path: it writes to the file of this editor's last successful
    // ReadWmaTags.
    ASSERT_TRUE(editor.WriteWmaTags(data));
    EXPECT_FALSE(QFile::exists(path + "~"));

    TTagsData back;
    ASSERT_TRUE(TWmaMetadataEditor().ReadWmaTags(path, back));
    EXPECT_EQ(back.Title, u"Tïtle"_qs);
    EXPECT_EQ(back.Artist, "Artist");
    EXPECT_EQ(back.Album, "Album");
    EXPECT_EQ(back.Genre, "Rock");
    EXPECT_EQ(back.Year, "1999");
    EXPECT_EQ(back.Track, "7");
    EXPECT_EQ(back.Encoder, "Enc");
    EXPECT_EQ(back.Composer, "Comp");
    EXPECT_EQ(back.Url, "http://x/");
    EXPECT_EQ(back.Rights, "(c)");
    EXPECT_EQ(back.Comments, "Comments");
    EXPECT_EQ(back.Lyrics, u"Ly\nrics"_qs);
    EXPECT_EQ(back.FileSize, QFileInfo(path).size()) << "file properties follow the new size";

    // TWMAfile reads the same attributes on its own, and the editor's Comments shows up there as
    // Comment.
    TWMAfile wma;
    ASSERT_TRUE(wma.ReadTag(path));
    EXPECT_TRUE(wma.Valid);
    EXPECT_EQ(wma.Album, "Album");
    EXPECT_EQ(wma.Comment, "Comments");
    EXPECT_EQ(DecodePcm(path), pcm);

    // Writing every attribute empty (the editor's Remove) keeps the file playable.
    ASSERT_TRUE(editor.WriteWmaTags(TTagsData()));
    ASSERT_TRUE(TWmaMetadataEditor().ReadWmaTags(path, back));
    EXPECT_EQ(back.Title, "");
    EXPECT_EQ(back.Album, "");
    EXPECT_EQ(DecodePcm(path), pcm);
}

TEST(Wma, WriteWithoutReadOrOnAMissingFileFails) {
    TWmaMetadataEditor editor;
    // Without a prior successful read there is no file to write, so the write fails. A read that
    // failed on a missing path does not make a later write succeed either.
    EXPECT_FALSE(editor.WriteWmaTags(TTagsData()));
    TTagsData data;
    EXPECT_FALSE(editor.ReadWmaTags("/nonexistent/a.wma", data));
    EXPECT_FALSE(editor.WriteWmaTags(data));
}
