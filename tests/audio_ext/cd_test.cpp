// CD access. There is no drive on the build machines: the failure paths are
// tested against missing devices, and the reading paths against a cue/bin
// image, which libcdio opens like a disc.
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "audio_ext/signal.h"
#include "audio_ext/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// One CD audio sector is 2352 bytes, which is 588 stereo frames of 16-bit samples (2352 / 4).
constexpr int kSectorFrames = 588;

class CdImage : public ::testing::Test {
protected:
    void SetUp() override {
        track1_ = kt::SineInt16(440, 0.5, 44100, 2, 2.0);  // 150 sectors
        track2_ = kt::SineInt16(1000, 0.5, 44100, 2, 1.0); // 75 sectors
        std::vector<uint8_t> bin;
        // Both tracks go back to back into one raw image, as interleaved int16 samples written low
        // byte first, with no gap between them.
        for (const auto* t : {&track1_, &track2_})
            for (int16_t s : *t) {
                bin.push_back(uint8_t(s & 0xff));
                bin.push_back(uint8_t((s >> 8) & 0xff));
            }
        kt::WriteFile(dir_.file("disc.bin"), bin);
        // Track 2's INDEX 01 at 00:02:00 (minutes:seconds:frames) is 2 s, i.e. 150 sectors, which
        // is exactly where track 1's samples end in the bin.
        const std::string cue =
            "TITLE \"Best Of\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
            "  TRACK 01 AUDIO\n    TITLE \"First\"\n    PERFORMER \"Band\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n";
        kt::WriteFile(cue_, std::vector<uint8_t>(cue.begin(), cue.end()));
    }
    static std::vector<int16_t> readAll(ka::Decoder& d, long block) {
        return kt::ReadAllInt16(d, block);
    }
    kt::TempFolder dir_;
    // Members are initialised in declaration order, so dir_ already exists when cue_ asks it for a
    // path.
    std::string cue_ = dir_.file("disc.cue");
    std::vector<int16_t> track1_, track2_;
};

TEST_F(CdImage, TrackCountAndLengthsInBytes) {
    EXPECT_EQ(ka::CdTrackCount(cue_), 2);
    // Track indices start at 0. Track 1 is 2 s × 44100 frames × 4 bytes = 352800 bytes = 2 ×
    // 176400. Indices past the end or below zero give -1.
    EXPECT_EQ(ka::CdTrackLengthBytes(cue_, 0), 2 * 176400);
    EXPECT_EQ(ka::CdTrackLengthBytes(cue_, 1), 176400);
    EXPECT_EQ(ka::CdTrackLengthBytes(cue_, 2), -1);
    EXPECT_EQ(ka::CdTrackLengthBytes(cue_, -1), -1);
}

TEST_F(CdImage, CdTextLinesNameDiscAndTracks) {
    const auto lines = ka::CdTextLines(cue_);
    ASSERT_FALSE(lines.empty());
    // Lines take the form FIELDn=value, with n = 0 for the disc and n = k for track k. Track 2 has
    // no TITLE in the cue, so no TITLE2 line may appear.
    EXPECT_EQ(lines.front(), "TITLE0=Best Of");
    for (const char* want : {"PERFORMER0=Band", "TITLE1=First", "PERFORMER1=Band"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    for (const auto& l : lines)
        EXPECT_EQ(l.find("TITLE2="), std::string::npos);
}

TEST_F(CdImage, DiscTitleLineComesFirstEvenWhenMissing) {
    const std::string cue = "PERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
                            "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n";
    // libcdio reads the image named like the cue sheet, whatever its FILE line says.
    std::filesystem::copy_file(dir_.file("disc.bin"), dir_.file("untitled.bin"));
    const std::string path = dir_.file("untitled.cue");
    kt::WriteFile(path, std::vector<uint8_t>(cue.begin(), cue.end()));
    const auto lines = ka::CdTextLines(path);
    ASSERT_GE(lines.size(), 3u);
    // The disc's title line appears with an empty value even though the cue has no disc TITLE, and
    // it stays ahead of the disc performer.
    EXPECT_EQ(lines[0], "TITLE0=");
    EXPECT_EQ(lines[1], "PERFORMER0=Band");
    EXPECT_EQ(lines[2], "TITLE1=First");
}

TEST_F(CdImage, TrackDecoderGivesTheExactSamples) {
    int error = -1;
    // Index 1 is the second track. Its length of 44100 frames is its 1 s of audio.
    auto d = ka::OpenCdDecoder(cue_, 1, &error);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(error, ka::ERROR_OK);
    EXPECT_EQ(d->format().rate, 44100);
    EXPECT_EQ(d->format().channels, 2);
    EXPECT_EQ(d->channelType(), ka::CTYPE_STREAM_CD);
    EXPECT_EQ(d->lengthFrames(), 44100);
    EXPECT_EQ(readAll(*d, 1000), track2_); // block size unrelated to sectors
}

TEST_F(CdImage, SeekInsideASector) {
    auto d = ka::OpenCdDecoder(cue_, 0, nullptr);
    ASSERT_NE(d, nullptr);
    // 10 × 588 + 123 = 6003 frames, which lands inside sector 10. Offsets into track1_ are doubled
    // because each stereo frame holds two int16 samples.
    const int64_t at = 10 * kSectorFrames + 123;
    ASSERT_TRUE(d->seek(at));
    const auto rest = readAll(*d, 4096);
    ASSERT_EQ(rest.size(), track1_.size() - at * 2);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), track1_.begin() + at * 2));
    // A negative frame position is refused.
    EXPECT_FALSE(d->seek(-1));
}

TEST_F(CdImage, CdaNameResolvesTheTrackNumber) {
    // "Track02.cda" in a folder that is no mount point goes to the default
    // drive, which does not exist here.
    int error = 0;
    // Only checked when the default drive is absent; on a machine with one, the open could
    // succeed.
    if (access("/dev/cdrom", F_OK) != 0) {
        EXPECT_EQ(ka::OpenCdFileDecoder(dir_.file("Track02.cda"), &error), nullptr);
        EXPECT_EQ(error, ka::ERROR_FILEOPEN);
    }
    // A file name that is not a track name is a format error, not an open error.
    EXPECT_EQ(ka::OpenCdFileDecoder(dir_.file("notes.txt"), &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEFORM);
}

TEST(CdDrive, MissingDeviceFailsEverywhere) {
    // A path that does not exist: every query must return its failure value (null, -1, an empty
    // list or false).
    const std::string none = "/dev/kestrune-no-such-drive";
    int error = 0;
    EXPECT_EQ(ka::OpenCdDecoder(none, 0, &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEOPEN);
    EXPECT_EQ(ka::CdTrackCount(none), -1);
    EXPECT_EQ(ka::CdTrackLengthBytes(none, 0), -1);
    EXPECT_TRUE(ka::CdTextLines(none).empty());
    EXPECT_FALSE(ka::CdDoorIsOpen(none));
    EXPECT_FALSE(ka::CdSetDoor(none, true));
    EXPECT_FALSE(ka::CdSetDoor(none, false));
    // /dev/null exists and opens, but it is not a drive, so the door command still fails.
    EXPECT_FALSE(ka::CdSetDoor("/dev/null", true)); // not a drive
    // An empty path only has to give null. The error code is not checked.
    EXPECT_EQ(ka::OpenCdDecoder("", 0, &error), nullptr);
}

} // namespace
