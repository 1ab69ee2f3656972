// Every stream format FFmpeg/sox can make here opens as a decoding channel
// with the right rate, channel count and length, and decodes to that length.
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One table row: the source rate and channel count shape the sine that ffmpeg encodes, and rate
// and channels are what the decoder must report for the encoded file.
struct FormatCase {
    const char* name;
    const char* file;
    std::vector<std::string> args; // ffmpeg output arguments
    int sourceRate;
    int sourceChannels;
    int rate;     // expected
    int channels; // expected
};

// One sine per channel, each at its own pitch, one second long.
std::string SineSource(int rate, int channels) {
    // Channels are joined with '|'; for rate 44100 and two channels the result is
    // "aevalsrc=0.4*sin(440*2*PI*t)|0.4*sin(550*2*PI*t):s=44100:d=1".
    std::string expr;
    for (int i = 0; i < channels; ++i)
        expr +=
            (i ? "|" : "") + std::string("0.4*sin(") + std::to_string(440 + 110 * i) + "*2*PI*t)";
    return "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=1";
}

// Found by googletest for the parameter type, so a failing case prints its name instead of the
// struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTableTest : public ::testing::TestWithParam<FormatCase> {
protected:
    // The library is set up once for every case in the table and freed after the last one, so each
    // case only opens and frees its own stream.
    static void SetUpTestSuite() { ka::Init(0, 44100); }
    static void TearDownTestSuite() { ka::Free(); }
};

TEST_P(FormatTableTest, OpensWithRateChannelsAndLength) {
    const FormatCase c = GetParam();
    kt::Scratch scratch;
    const std::string file = scratch.path(c.file);
    const std::string source = SineSource(c.sourceRate, c.sourceChannels);
    // Each case writes its file into its own scratch folder, so the shared file names such as
    // "a.m4a" and "b.m4a" only need to differ within one case.
    ASSERT_TRUE(kt::Ffmpeg(source, c.args, file)) << "fixture " << c.file;

    const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
    ASSERT_NE(h, 0u) << "error " << ka::ErrorGetCode();
    ka::ChannelInfo info;
    ASSERT_TRUE(ka::ChannelGetInfo(h, &info));
    EXPECT_EQ(int(info.freq), c.rate);
    EXPECT_EQ(int(info.chans), c.channels);
    const int64_t length = ka::ChannelGetLength(h);
    ASSERT_GT(length, 0);
    // The reported length must convert to about one second, matching the one-second source within
    // 0.05 s.
    EXPECT_NEAR(ka::ChannelBytes2Seconds(h, length), 1.0, 0.05);

    // Decoding gives what the length promised.
    std::vector<char> buf(65536);
    int64_t total = 0;
    // ChannelGetData returns bytes written, and zero or less once the stream is exhausted, which
    // ends the loop.
    for (int32_t n; (n = ka::ChannelGetData(h, buf.data(), uint32_t(buf.size()))) > 0;)
        total += n;
    EXPECT_NEAR(ka::ChannelBytes2Seconds(h, total), 1.0, 0.05);
    // A decoding channel read to its end must report itself stopped before it is freed.
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    EXPECT_TRUE(ka::StreamFree(h));
}

using V = std::vector<std::string>;
// The name lambda turns each case's name into the test's name, so names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTableTest,
    ::testing::Values(
        FormatCase{"wav", "a.wav", V{"-c:a", "pcm_s16le"}, 44100, 2, 44100, 2},
        FormatCase{"aiff", "a.aiff", V{"-c:a", "pcm_s16be"}, 44100, 2, 44100, 2},
        FormatCase{"au", "a.au", V{"-c:a", "pcm_s16be"}, 22050, 1, 22050, 1},
        FormatCase{"mp2", "a.mp2", V{"-c:a", "mp2", "-b:a", "192k"}, 44100, 2, 44100, 2},
        FormatCase{"mp3", "a.mp3", V{"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, 44100, 2},
        FormatCase{"mp3_mono", "m.mp3", V{"-c:a", "libmp3lame", "-b:a", "64k"}, 22050, 1, 22050, 1},
        FormatCase{"ogg", "a.ogg", V{"-c:a", "libvorbis"}, 44100, 2, 44100, 2},
        FormatCase{"opus", "a.opus", V{"-c:a", "libopus"}, 48000, 2, 48000, 2},
        FormatCase{"flac", "a.flac", V{"-c:a", "flac"}, 44100, 2, 44100, 2},
        FormatCase{"wv", "a.wv", V{"-c:a", "wavpack"}, 44100, 2, 44100, 2},
        FormatCase{"m4a_aac", "a.m4a", V{"-c:a", "aac", "-b:a", "128k"}, 44100, 2, 44100, 2},
        FormatCase{"m4a_alac", "b.m4a", V{"-c:a", "alac"}, 44100, 2, 44100, 2},
        FormatCase{"aac_adts", "a.aac", V{"-c:a", "aac"}, 44100, 2, 44100, 2},
        FormatCase{"ac3", "a.ac3", V{"-c:a", "ac3"}, 48000, 2, 48000, 2},
        FormatCase{"wma", "a.wma", V{"-c:a", "wmav2"}, 44100, 2, 44100, 2},
        FormatCase{"tta", "a.tta", V{"-c:a", "tta"}, 44100, 2, 44100, 2},
        FormatCase{"adx", "a.adx", V{"-c:a", "adpcm_adx"}, 44100, 2, 44100, 2},
        FormatCase{"spx", "a.spx", V{"-c:a", "libspeex"}, 16000, 1, 16000, 1},
        FormatCase{"wav_8ch", "c8.wav", V{"-c:a", "pcm_s16le"}, 48000, 8, 48000, 8},
        FormatCase{"flac_6ch", "c6.flac", V{"-c:a", "flac"}, 48000, 6, 48000, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Init and Free are called here because this test has no fixture doing it.
TEST(Formats, Mp3LengthIsExactFromTheEncoderInfo) {
    ka::Init(0, 44100);
    kt::Scratch scratch;
    // Two rates are tried so the exact length holds for both a 44100 Hz and a 22050 Hz MP3 of 1.5
    // s.
    for (const char* rate : {"44100", "22050"}) {
        const std::string file = scratch.path(std::string("x") + rate + ".mp3");
        ASSERT_TRUE(kt::Ffmpeg("sine=frequency=440:duration=1.5:sample_rate=" + std::string(rate),
                               {"-c:a", "libmp3lame"}, file));
        const ka::Handle h = ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE);
        ASSERT_NE(h, 0u);
        const int64_t length = ka::ChannelGetLength(h);
        std::vector<char> buf(65536);
        int64_t total = 0;
        for (int32_t n; (n = ka::ChannelGetData(h, buf.data(), uint32_t(buf.size()))) > 0;)
            total += n;
        // Unlike the table test, no tolerance: the length read at open must equal the bytes
        // decoded exactly.
        EXPECT_EQ(length, total) << rate;
        EXPECT_EQ(ka::ChannelBytes2Seconds(h, length), 1.5) << rate;
        ka::StreamFree(h);
    }
    ka::Free();
}

TEST(Formats, ModuleOpensThroughMusicLoadOnly) {
    ka::Init(0, 44100);
    kt::Scratch scratch;
    const std::string file = scratch.path("song.mod");
    kt::WriteFile(file, kt::MakeMod("Test Song", "square"));
    // The generic stream opener leaves modules to the module player.
    EXPECT_EQ(ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE), 0u);
    // A module is opened with the module loader at 44100 Hz; the test then expects its freq and
    // CTYPE_MUSIC type from ChannelGetInfo.
    const ka::Handle h = ka::MusicLoad(file, 0, 0, ka::MUSIC_DECODE | ka::MUSIC_PRESCAN, 44100);
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    ka::ChannelInfo info;
    ASSERT_TRUE(ka::ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.ctype, ka::CTYPE_MUSIC);
    EXPECT_NEAR(ka::ChannelBytes2Seconds(h, ka::ChannelGetLength(h)), 7.68, 0.05);
    std::vector<std::string> name;
    ASSERT_TRUE(ka::ChannelGetTags(h, ka::TAG_MUSIC_NAME, &name));
    EXPECT_EQ(name.at(0), "Test Song");
    EXPECT_FALSE(ka::StreamFree(h)); // the other kind: harmless failure
    EXPECT_TRUE(ka::MusicFree(h));
    ka::Free();
}

TEST(Formats, MidiOpensWithTheSoundfont) {
    const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    ka::Init(0, 44100);
    kt::Scratch scratch;
    const std::string file = scratch.path("tune.mid");
    kt::WriteFile(file, kt::MakeMidi());
    const ka::HSOUNDFONT sf = ka::MidiFontInit(font);
    ASSERT_NE(sf, 0u);
    // The font is set before the MIDI stream is created, and it is freed only after that stream
    // has been freed.
    ASSERT_TRUE(ka::MidiStreamSetFonts(0, sf));
    // As with modules, the generic file opener gives no handle for a MIDI file.
    EXPECT_EQ(ka::StreamCreateFile(file, 0, 0, ka::STREAM_DECODE), 0u);
    const ka::Handle h = ka::MidiStreamCreateFile(file, 0, 0, ka::STREAM_DECODE, 44100);
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    ka::ChannelInfo info;
    ASSERT_TRUE(ka::ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_NEAR(ka::ChannelBytes2Seconds(h, ka::ChannelGetLength(h)), 3.6, 0.05); // MakeMidi
    EXPECT_TRUE(ka::StreamFree(h));
    ka::MidiFontFree(sf);
    ka::Free();
}

} // namespace
