// Broken and hostile files: every opener returns 0 with an error code, and
// nothing crashes or hangs (CI runs this under the sanitizers).
#include "audio/kaudio.h"
#include "support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One parametrised case. name labels the test, and file is the scratch filename with the extension
// the openers see. bytes builds the file's contents from the valid MP3 made once for the suite, so
// cases such as truncation can reuse real audio.
struct BadCase {
    const char* name;
    const char* file;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& goodMp3)> bytes;
};

// mt19937 is deterministic, so the same n and seed always give the same bytes and a failing case
// reproduces exactly. Each rng() gives 32 bits, and the cast keeps the low 8.
std::vector<uint8_t> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// gtest calls this to print a parameter in failure messages, so a case shows as its name instead
// of a dump of its fields.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInputTest : public ::testing::TestWithParam<BadCase> {
protected:
    // Runs once before all cases. It starts the library on device 0 at 44100 Hz, then encodes a
    // one-second 440 Hz MP3 with ffmpeg and reads it into goodMp3_ for the bytes builders. If
    // ffmpeg fails, the ASSERT ends setup early.
    static void SetUpTestSuite() {
        ka::Init(0, 44100);
        scratch_ = new kt::Scratch;
        const std::string mp3 = scratch_->path("good.mp3");
        ASSERT_TRUE(kt::Ffmpeg("sine=frequency=440:duration=1", {"-c:a", "libmp3lame"}, mp3));
        goodMp3_ = kt::ReadBytes(mp3);
    }
    static void TearDownTestSuite() {
        ka::Free();
        delete scratch_;
    }
    // Inline statics are shared by every case of the suite. scratch_ lives on the heap so its
    // folder spans the whole suite, not one test object.
    static inline kt::Scratch* scratch_ = nullptr;
    static inline std::vector<uint8_t> goodMp3_;
};

TEST_P(BadInputTest, EveryOpenerRefusesWithAnErrorCode) {
    const BadCase c = GetParam();
    const std::string path = scratch_->path(c.file);
    kt::WriteBytes(path, c.bytes(goodMp3_));
    // Each opener is tried both as a decoding channel and with no flags, so both creation paths
    // must refuse. After every call the error code must differ from ERROR_OK, which shows the
    // failure set an error and did not only return 0.
    for (uint32_t flags : {ka::STREAM_DECODE, 0u}) {
        EXPECT_EQ(ka::StreamCreateFile(path, 0, 0, flags), 0u) << "stream";
        EXPECT_NE(ka::ErrorGetCode(), ka::ERROR_OK);
        // MUSIC_PRESCAN is added so the module loader is also checked in its scanning mode. The
        // 44100 matches the rate given to Init.
        EXPECT_EQ(ka::MusicLoad(path, 0, 0, flags | ka::MUSIC_PRESCAN, 44100), 0u) << "module";
        EXPECT_NE(ka::ErrorGetCode(), ka::ERROR_OK);
        EXPECT_EQ(ka::MidiStreamCreateFile(path, 0, 0, flags, 44100), 0u) << "midi";
        EXPECT_NE(ka::ErrorGetCode(), ka::ERROR_OK);
        EXPECT_EQ(ka::CDStreamCreateFile(path, flags), 0u) << "cd";
        EXPECT_NE(ka::ErrorGetCode(), ka::ERROR_OK);
    }
}

// Appends at most the first 2000 bytes of the good MP3. On a shorter input, min picks mp3.size(),
// so insert never reads past the end.
std::vector<uint8_t> HugeId3(const std::vector<uint8_t>& mp3) {
    // ID3v2.4 header whose synchsafe size says 256 MB, then a little audio.
    std::vector<uint8_t> v = {'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
    v.insert(v.end(), mp3.begin(), mp3.begin() + std::min<size_t>(mp3.size(), 2000));
    return v;
}

// The last lambda turns each case's name into the gtest name suffix, e.g.
// Files/BadInputTest.EveryOpenerRefusesWithAnErrorCode/empty_mp3. Names must therefore be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInputTest,
    ::testing::Values(
        BadCase{"empty_mp3", "empty.mp3", [](const auto&) { return std::vector<uint8_t>{}; }},
        BadCase{"empty_module", "empty.xm", [](const auto&) { return std::vector<uint8_t>{}; }},
        BadCase{"truncated_mp3", "cut.mp3",
                [](const auto& m) { return std::vector<uint8_t>(m.begin(), m.begin() + 60); }},
        BadCase{"random_mp3", "noise.mp3", [](const auto&) { return Random(65536, 1); }},
        BadCase{"random_ogg", "noise.ogg", [](const auto&) { return Random(65536, 2); }},
        BadCase{"random_aac", "noise.aac", [](const auto&) { return Random(65536, 3); }},
        BadCase{"random_ac3", "noise.ac3", [](const auto&) { return Random(65536, 4); }},
        BadCase{"random_flac", "noise.flac", [](const auto&) { return Random(4096, 5); }},
        BadCase{"random_wma", "noise.wma", [](const auto&) { return Random(4096, 6); }},
        BadCase{"random_mid", "noise.mid", [](const auto&) { return Random(4096, 7); }},
        BadCase{"huge_id3_size", "id3.mp3", HugeId3},
        BadCase{"wav_header_only", "head.wav",
                [](const auto&) {
                    // A RIFF/WAVE header cut off right after the 'fmt ' tag, so no format fields
                    // follow. Its size field claims far more than the 16 bytes written.
                    std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f,
                                              'W', 'A', 'V', 'E', 'f',  'm',  't',  ' '};
                    return v;
                }},
        // A playlist naming a real file beside it must not play as that file.
        BadCase{"m3u_as_mp3", "list.mp3",
                [](const auto&) {
                    // The playlist names good.mp3, which sits in the same scratch folder, so
                    // following the entry would reach real audio; the case requires refusal
                    // instead.
                    const std::string t = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1,\ngood.mp3\n"
                                          "#EXT-X-ENDLIST\n";
                    return std::vector<uint8_t>(t.begin(), t.end());
                }},
        BadCase{"text_as_mp3", "text.mp3",
                [](const auto&) {
                    // Text shaped like a playlist, saved under an .mp3 name, which must not be
                    // taken as audio.
                    const std::string t = "[playlist]\nFile1=http://example.invalid/\n";
                    return std::vector<uint8_t>(t.begin(), t.end());
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside the fixture, so it does its own Init and Free. Each target must give 0: a file absent
// from the scratch folder (with ERROR_FILEOPEN), the scratch folder itself via an empty name, an
// empty path, and a file URL.
TEST(BadInput, MissingFilesAndFoldersAreRefused) {
    ka::Init(0, 44100);
    kt::Scratch scratch;
    EXPECT_EQ(ka::StreamCreateFile(scratch.path("nothing.mp3"), 0, 0, ka::STREAM_DECODE), 0u);
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_FILEOPEN);
    EXPECT_EQ(ka::StreamCreateFile(scratch.path(""), 0, 0, ka::STREAM_DECODE), 0u);
    EXPECT_EQ(ka::StreamCreateFile("", 0, 0, ka::STREAM_DECODE), 0u);
    EXPECT_EQ(ka::StreamCreateURL("file:///etc/passwd", 0, ka::STREAM_DECODE), 0u);
    EXPECT_NE(ka::ErrorGetCode(), ka::ERROR_OK);
    ka::Free();
}

// A one-second mpeg4 video with aac audio is built with ffmpeg. By default it is refused with
// ERROR_NOTAUDIO, and the same file opens only once CONFIG_MP4_VIDEO is set to 1.
TEST(BadInput, VideoFilesAreNotAudioStreams) {
    ka::Init(0, 44100);
    kt::Scratch scratch;
    const std::string video = scratch.path("clip.mp4");
    ASSERT_TRUE(kt::Run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc=size=64x48:duration=1", "-f", "lavfi", "-i",
                                   "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac", video}));
    EXPECT_EQ(ka::StreamCreateFile(video, 0, 0, ka::STREAM_DECODE), 0u);
    EXPECT_EQ(ka::ErrorGetCode(), ka::ERROR_NOTAUDIO);
    ASSERT_TRUE(ka::SetConfig(ka::CONFIG_MP4_VIDEO, 1));
    const ka::Handle h = ka::StreamCreateFile(video, 0, 0, ka::STREAM_DECODE);
    EXPECT_NE(h, 0u);
    ka::StreamFree(h);
    ka::SetConfig(ka::CONFIG_MP4_VIDEO, 0);
    ka::Free();
}

} // namespace
