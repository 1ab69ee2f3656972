// Every opener refuses broken input with null and an error code, and never
// crashes (this also runs under AddressSanitizer).
#include "audio/ext/factories.h"
#include "audio/kaudio.h"
#include "audio_ext/media_writers.h"
#include "audio_ext/temp_folder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Soundfont path passed to every OpenMidiDecoder call in this file.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<uint8_t> Junk(size_t n) {
    // The fixed seed gives the same junk on every run, so a failing case can be reproduced. Each
    // byte is the low 8 bits of one generator output.
    std::mt19937 rng(1234);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
    // Truncates to n bytes. Input that is already shorter is returned unchanged.
    v.resize(std::min(n, v.size()));
    return v;
}

enum class Opener { Module, Midi };

struct BadCase {
    const char* name;
    Opener opener;
    std::vector<uint8_t> bytes;
    int error;
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, IsRefusedWithAnErrorCode) {
    const BadCase& c = GetParam();
    // Each case writes its bytes to a file named "input" in a fresh folder and opens it at 44100
    // Hz. error starts as ERROR_OK, so the check below only passes if the opener overwrote it.
    kt::TempFolder dir;
    const std::string path = dir.file("input");
    kt::WriteFile(path, c.bytes);
    int error = ka::ERROR_OK;
    std::unique_ptr<ka::Decoder> d =
        c.opener == Opener::Module ? ka::OpenModuleDecoder(path, ka::MUSIC_PRESCAN, 44100, &error)
                                   : ka::OpenMidiDecoder(path, kSoundFont, 44100, &error);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(error, c.error);
}

std::vector<uint8_t> MidiWithBrokenEvent() {
    // 0x85 has its high bit set, which is the MIDI continuation flag, so these bytes keep a
    // variable-length number going past the length allowed.
    auto m = kt::MakeMidi();
    m[22] = 0x85; // first event: an undefined status-less data byte run
    m[23] = 0x85;
    m[24] = 0x85;
    m[25] = 0x85; // a five-byte delta time
    return m;
}

std::vector<uint8_t> MidiWithoutTracks() {
    auto m = kt::MakeMidi();
    // Keeps 14 bytes, the MThd chunk of a standard MIDI file (4-byte id, 4-byte length, 6 data
    // bytes). Bytes 10 and 11 are the big-endian track count.
    m.resize(14);
    m[10] = 0;
    m[11] = 0; // zero tracks
    return m;
}

// The lambda turns each case's name into the test name. Every case expects ERROR_FILEFORM: the
// file could be opened, but its contents were refused.
INSTANTIATE_TEST_SUITE_P(
    All, BadInput,
    ::testing::Values(
        BadCase{"EmptyModule", Opener::Module, {}, ka::ERROR_FILEFORM},
        BadCase{"JunkModule", Opener::Module, Junk(4096), ka::ERROR_FILEFORM},
        BadCase{"ModuleHeaderOnly", Opener::Module, Cut(kt::MakeMod("x", "y"), 100),
                ka::ERROR_FILEFORM},
        BadCase{"MidiAsModule", Opener::Module, kt::MakeMidi(), ka::ERROR_FILEFORM},
        BadCase{"EmptyMidi", Opener::Midi, {}, ka::ERROR_FILEFORM},
        BadCase{"JunkMidi", Opener::Midi, Junk(4096), ka::ERROR_FILEFORM},
        BadCase{"TruncatedMidi", Opener::Midi, Cut(kt::MakeMidi(), 60), ka::ERROR_FILEFORM},
        BadCase{"MidiHeaderOnly", Opener::Midi, Cut(kt::MakeMidi(), 14), ka::ERROR_FILEFORM},
        BadCase{"MidiWithoutTracks", Opener::Midi, MidiWithoutTracks(), ka::ERROR_FILEFORM},
        BadCase{"MidiBrokenEvent", Opener::Midi, MidiWithBrokenEvent(), ka::ERROR_FILEFORM},
        BadCase{"EmptyRmi",
                Opener::Midi,
                {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'},
                ka::ERROR_FILEFORM},
        BadCase{"ModuleAsMidi", Opener::Midi, kt::MakeMod("x", "y"), ka::ERROR_FILEFORM}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, MissingFilesAndFoldersAreOpenErrors) {
    kt::TempFolder dir;
    // The same error variable is reused. The two missing-file calls must each set ERROR_FILEOPEN.
    int error = 0;
    EXPECT_EQ(ka::OpenModuleDecoder(dir.file("absent.xm"), 0, 44100, &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEOPEN);
    EXPECT_EQ(ka::OpenMidiDecoder(dir.file("absent.mid"), kSoundFont, 44100, &error), nullptr);
    EXPECT_EQ(error, ka::ERROR_FILEOPEN);
    // Reset before the folder case so the EXPECT_NE below proves this call set a code. Any non-OK
    // code is accepted here.
    error = 0;
    EXPECT_EQ(ka::OpenModuleDecoder(dir.file(""), 0, 44100, &error), nullptr); // a folder
    EXPECT_NE(error, ka::ERROR_OK);
}

} // namespace
