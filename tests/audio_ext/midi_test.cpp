// MIDI files rendered with the Debian General MIDI SoundFont.
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "audio_ext/signal.h"
#include "audio_ext/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// 3.6 s is four quarters at 0.6 s plus four quarters at 0.3 s, and the slot times below follow the
// same split.
constexpr double kSongSeconds = 3.6; // see MakeMidi

class Midi : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here stops the test body from running, so no decoder is ever opened when this
        // SoundFont cannot be read.
        if (access(kSoundFont, R_OK) != 0)
            GTEST_SKIP() << "timgm6mb-soundfont not installed";
        kt::WriteFile(path_, kt::MakeMidi());
    }
    static std::vector<int16_t> readAll(ka::Decoder& d) { return kt::ReadAllInt16(d, 4096); }
    kt::TempFolder dir_;
    // Members are initialised in declaration order, so dir_ already exists when file() names the
    // MIDI path inside it.
    std::string path_ = dir_.file("tune.mid");
};

TEST_F(Midi, LengthFollowsTheTempoMapAndOutputIsHeard) {
    int error = -1;
    auto d = ka::OpenMidiDecoder(path_, kSoundFont, 48000, &error);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(error, ka::ERROR_OK);
    EXPECT_EQ(d->format().rate, 48000);
    EXPECT_EQ(d->format().channels, 2);
    EXPECT_EQ(d->channelType(), ka::CTYPE_STREAM_MIDI);
    // 3.6 s at 48000 Hz is 172800 frames, and the 0.05 s tolerance allows 2400 frames either way.
    EXPECT_NEAR(d->lengthFrames() / 48000.0, kSongSeconds, 0.05);
    const auto pcm = readAll(*d);
    // The samples are interleaved stereo, so half the vector size is the frame count, and
    // rendering has to stop exactly at the announced length.
    EXPECT_EQ(static_cast<int64_t>(pcm.size() / 2), d->lengthFrames());
    // Each of the eight notes sounds: every note's slot has real signal.
    const double slots[8] = {0.0, 0.6, 1.2, 1.8, 2.4, 2.7, 3.0, 3.3};
    for (double start : slots) {
        // Each window starts 0.05 s after a note begins and spans 4800 frames (0.1 s); for the 2.7
        // s slot it runs from frame 132000 to 136800.
        const size_t from = static_cast<size_t>((start + 0.05) * 48000);
        EXPECT_GT(kt::Peak(pcm, 2, 0, from, from + 4800), 500) << start;
    }
}

TEST_F(Midi, SeekJumpsIntoTheSong) {
    auto d = ka::OpenMidiDecoder(path_, kSoundFont, 44100, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<float> buf(4096 * 2);
    ASSERT_GT(d->read(buf.data(), 4096), 0);
    // 2.45 s is 108045 frames, which is 0.05 s after the fifth note begins at 2.4 s.
    ASSERT_TRUE(d->seek(static_cast<int64_t>(2.45 * 44100))); // in the fifth note
    const auto rest = readAll(*d);
    EXPECT_NEAR(rest.size() / 2.0 / 44100, kSongSeconds - 2.45, 0.01);
    // The fifth note's start was skipped, so nothing sounds until the sixth
    // note 0.25 s later.
    EXPECT_LT(kt::Peak(rest, 2, 0, 0, 44100 / 5), 100);
    // The sixth note starts at 2.7 s, which is 0.25 s (11025 frames) into the rest, so this window
    // covers 0.05 to 0.15 s after its onset.
    EXPECT_GT(kt::Peak(rest, 2, 0, 11025 + 2205, 11025 + 6615), 500);
    EXPECT_FALSE(d->seek(-1));
    EXPECT_FALSE(d->seek(d->lengthFrames() + 1));
}

TEST_F(Midi, RmiWrapperAndDefaultSoundFont) {
    const auto smf = kt::MakeMidi();
    std::vector<uint8_t> rmi = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    const uint32_t n = static_cast<uint32_t>(smf.size());
    // The RIFF chunk length is little-endian, while the lengths inside the SMF are big-endian.
    for (int s = 0; s < 32; s += 8)
        rmi.push_back(uint8_t(n >> s));
    rmi.insert(rmi.end(), smf.begin(), smf.end());
    // The RIFF size counts every byte after its own 8-byte id and size field, so it can only be
    // patched in once the body is complete.
    const uint32_t riff = static_cast<uint32_t>(rmi.size() - 8);
    for (int i = 0; i < 4; ++i)
        rmi[4 + i] = uint8_t(riff >> (8 * i));
    const std::string rmiPath = dir_.file("tune.rmi");
    kt::WriteFile(rmiPath, rmi);
    auto d = ka::OpenMidiDecoder(rmiPath, kSoundFont, 44100, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->lengthFrames() / 44100.0, kSongSeconds, 0.05);

    // The empty-path case is only checked when this file is readable.
    if (access("/usr/share/sounds/sf2/default-GM.sf2", R_OK) == 0) {
        EXPECT_NE(ka::OpenMidiDecoder(path_, "", 44100, nullptr), nullptr);
    }
}

TEST_F(Midi, MissingOrBogusSoundFontIsRefused) {
    int error = 0;
    EXPECT_EQ(ka::OpenMidiDecoder(path_, dir_.file("none.sf2"), 44100, &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEOPEN);
    kt::WriteFile(dir_.file("junk.sf2"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(ka::OpenMidiDecoder(path_, dir_.file("junk.sf2"), 44100, &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEOPEN);
}

} // namespace
