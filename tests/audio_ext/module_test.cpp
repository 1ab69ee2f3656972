// Tracker modules through the module decoder, from a module the test writes.
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "audio_ext/signal.h"
#include "audio_ext/temp_folder.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kEngineFlags = ka::MUSIC_PRESCAN | ka::MUSIC_STOPBACK | ka::MUSIC_DECODE;

class Module : public ::testing::Test {
protected:
    // Every test starts from the one-sample MOD, and some tests overwrite path_ with other content
    // before calling open.
    void SetUp() override { kt::WriteFile(path_, kt::MakeMod("testsong", "lead")); }
    std::unique_ptr<ka::Decoder> open(uint32_t flags, int freq = 44100) {
        int error = -100;
        auto d = ka::OpenModuleDecoder(path_, flags, freq, &error);
        // On success this requires ERROR_OK; on failure it compares error with itself, so the
        // caller's ASSERT_NE is what catches a null decoder.
        EXPECT_EQ(error, d ? ka::ERROR_OK : error);
        return d;
    }
    static std::vector<int16_t> readAll(ka::Decoder& d) { return kt::ReadAllInt16(d, 4096); }
    kt::TempFolder dir_;
    std::string path_ = dir_.file("song.mod");
};

TEST_F(Module, OpensWithRateChannelsAndLengthKnownUpFront) {
    for (int freq : {44100, 48000, 22050}) {
        auto d = open(kEngineFlags, freq);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->format().rate, freq);
        EXPECT_EQ(d->format().channels, 2);
        EXPECT_EQ(d->channelType(), ka::CTYPE_MUSIC);
        // Speed 6 at 125 BPM makes a tick 0.02 s, so 64 rows × 6 ticks = 384 ticks = 7.68 s, which
        // is 169344 frames at 22050 Hz.
        EXPECT_NEAR(d->lengthFrames() / double(freq), 7.68, 0.05);
    }
}

TEST_F(Module, RendersTheWholeSongOnceAndIsNotSilent) {
    auto d = open(kEngineFlags);
    ASSERT_NE(d, nullptr);
    const auto pcm = readAll(*d);
    EXPECT_NEAR(pcm.size() / 2.0, d->lengthFrames(), 44100 * 0.05);
    // The only note source is a full-volume sine cycle with amplitude 100, so a peak above 1000
    // means the mixer produced real output.
    EXPECT_GT(kt::Peak(pcm, 2, 0, 0, pcm.size() / 2), 1000);
}

TEST_F(Module, TagsGiveNameAndSampleNames) {
    // Flags 0 are enough to read tags, since no rendering happens in this test.
    auto d = open(0);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> t;
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_NAME, &t));
    EXPECT_EQ(t, std::vector<std::string>{"testsong"});
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_SAMPLE + 0, &t));
    EXPECT_EQ(t, std::vector<std::string>{"lead"});
    // MakeMod writes 31 sample headers with only the first one named, so slot 30 answers true
    // while holding an empty name.
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_SAMPLE + 30, &t));  // a .mod always has 31 slots
    EXPECT_FALSE(d->tags(ka::TAG_MUSIC_SAMPLE + 31, &t)); // the list ends
    EXPECT_FALSE(d->tags(ka::TAG_MUSIC_INST + 0, &t));    // .mod has no instruments
    EXPECT_FALSE(d->tags(ka::TAG_MUSIC_MESSAGE, &t));
    EXPECT_FALSE(d->tags(ka::TAG_ID3, &t));
}

TEST_F(Module, XmInstrumentTagsEndAtTheLastInstrument) {
    // The file keeps the .mod name while its content is XM.
    kt::WriteFile(path_, kt::MakeXm("xm song", {"piano", "bass"}));
    auto d = open(0);
    ASSERT_NE(d, nullptr);
    // The single pattern is empty, but its 64 rows still take 7.68 s at speed 6 and 125 BPM.
    EXPECT_NEAR(d->lengthFrames() / 44100.0, 7.68, 0.05);
    std::vector<std::string> t;
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_NAME, &t));
    EXPECT_EQ(t, std::vector<std::string>{"xm song"});
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_INST + 0, &t));
    EXPECT_EQ(t, std::vector<std::string>{"piano"});
    ASSERT_TRUE(d->tags(ka::TAG_MUSIC_INST + 1, &t));
    EXPECT_EQ(t, std::vector<std::string>{"bass"});
    EXPECT_FALSE(d->tags(ka::TAG_MUSIC_INST + 2, &t));
}

TEST_F(Module, SeekLandsAtTheAskedTime) {
    auto d = open(kEngineFlags);
    ASSERT_NE(d, nullptr);
    // Seeking to 264600 frames (6 s) leaves 7.68 − 6 = 1.68 s to read.
    ASSERT_TRUE(d->seek(44100 * 6));
    const auto rest = readAll(*d);
    EXPECT_NEAR(rest.size() / 2.0 / 44100, 1.68, 0.05);
    EXPECT_FALSE(d->seek(-1));
}

TEST_F(Module, BackwardJumpEndsTheSongAfterOnePass) {
    // The jump at the end of the first pass already goes back to played rows.
    kt::WriteFile(path_, kt::MakeMod("loop", "lead", true));
    auto d = open(kEngineFlags);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->lengthFrames() / 44100.0, 7.68, 0.05);
    const auto pcm = readAll(*d); // terminates: no endless loop
    EXPECT_NEAR(pcm.size() / 2.0 / 44100, 7.68, 0.05);
}

TEST_F(Module, SurroundWidensAndMonoFlagGivesOneChannel) {
    // side sums |L − R| over the interleaved frames as a measure of how much the two channels
    // differ.
    auto side = [](const std::vector<int16_t>& pcm) {
        double s = 0;
        for (size_t i = 0; i + 1 < pcm.size(); i += 2)
            s += std::fabs(double(pcm[i]) - pcm[i + 1]);
        return s;
    };
    auto plain = open(kEngineFlags);
    auto wide = open(kEngineFlags | ka::MUSIC_SURROUND2);
    ASSERT_TRUE(plain && wide);
    EXPECT_GT(side(readAll(*wide)), side(readAll(*plain)) * 1.2);

    auto mono = open(kEngineFlags | ka::SAMPLE_MONO);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->format().channels, 1);
    // With one channel, the sample count equals the frame count directly.
    EXPECT_NEAR(readAll(*mono).size(), mono->lengthFrames(), 44100 * 0.05);
}

TEST_F(Module, EveryPlaybackFlagOpens) {
    for (uint32_t f : {ka::MUSIC_PT1MOD, ka::MUSIC_FT2MOD, ka::MUSIC_RAMP, ka::MUSIC_RAMPS,
                       ka::MUSIC_SURROUND}) {
        auto d = open(kEngineFlags | f);
        ASSERT_NE(d, nullptr) << f;
        std::vector<float> buf(2048);
        // The buffer of 2048 floats holds 1024 stereo frames, far short of the song length, so a
        // full read is expected.
        EXPECT_EQ(d->read(buf.data(), 1024), 1024);
    }
}

} // namespace
