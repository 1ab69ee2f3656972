// The SMF reader that gives MIDI lengths before rendering: tempo maps across
// tracks, SMPTE time, running status and position conversion.
#include "audio/ext/midi_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Track(std::initializer_list<uint8_t> events) {
    Bytes t = {'M', 'T', 'r', 'k'};
    const uint32_t n = static_cast<uint32_t>(events.size());
    for (int s = 24; s >= 0; s -= 8)
        t.push_back(uint8_t(n >> s));
    t.insert(t.end(), events);
    return t;
}

Bytes Smf(int format, uint16_t division, std::initializer_list<Bytes> tracks) {
    Bytes f = {'M',
               'T',
               'h',
               'd',
               0,
               0,
               0,
               6,
               0,
               uint8_t(format),
               0,
               uint8_t(tracks.size()),
               uint8_t(division >> 8),
               uint8_t(division)};
    for (const Bytes& t : tracks)
        f.insert(f.end(), t.begin(), t.end());
    return f;
}

double Seconds(const Bytes& smf) {
    ka::MidiFile f;
    const std::vector<char> bytes(smf.begin(), smf.end());
    return f.parse(bytes) ? f.seconds() : -1;
}

TEST(MidiFile, LengthsFromTheTempoMap) {
    // Format 1: the tempo track says 1 s per quarter from tick 96 (0.5 s
    // before it), the note track runs to tick 384 (three more quarters).
    const Bytes conductor =
        Track({0x60, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40, 0x00, 0xff, 0x2f, 0x00});
    const Bytes notes = Track({0x00, 0x90, 60, 100, 0x81, 0x40, 60, 0, // running status, delta 192
                               0x00, 0x80, 60, 0, 0x81, 0x40, 0xff, 0x2f, 0x00});
    EXPECT_NEAR(Seconds(Smf(1, 96, {conductor, notes})), 0.5 + 3 * 1.0, 1e-9);

    // Default tempo (120 BPM) when none is given.
    EXPECT_NEAR(Seconds(Smf(0, 96, {Track({0x83, 0x00, 0xff, 0x2f, 0x00})})), 384 / 96 * 0.5, 1e-9);

    // SMPTE: 25 frames of 40 ticks = 1000 ticks a second, tempo ignored.
    const uint16_t smpte = uint16_t((uint8_t(-25) << 8) | 40);
    EXPECT_NEAR(Seconds(Smf(0, smpte,
                            {Track({0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40, 0x87, 0x68, 0xff,
                                    0x2f, 0x00})})),
                1.0, 1e-9); // delta 1000 ticks
}

TEST(MidiFile, TicksAndSecondsConvertBothWays) {
    ka::MidiFile f;
    const Bytes smf =
        Smf(0, 100, {Track({0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,       // 0.5 s/q
                            0x81, 0x48, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40, // @200: 1 s/q
                            0x81, 0x48, 0xff, 0x2f, 0x00})});
    ASSERT_TRUE(f.parse(std::vector<char>(smf.begin(), smf.end())));
    EXPECT_NEAR(f.seconds(), 1.0 + 2.0, 1e-9);
    for (int64_t tick : {0, 50, 200, 250, 400})
        EXPECT_EQ(f.tickAt(f.secondsAt(tick) + 1e-9), tick);
}

TEST(MidiFile, StructureErrorsAreRefused) {
    ka::MidiFile f;
    auto parse = [&f](const Bytes& b) { return f.parse(std::vector<char>(b.begin(), b.end())); };
    EXPECT_FALSE(parse(Smf(3, 96, {Track({0x00, 0xff, 0x2f, 0x00})}))); // unknown format
    EXPECT_FALSE(parse(Smf(0, 0, {Track({0x00, 0xff, 0x2f, 0x00})})));  // zero division
    EXPECT_FALSE(parse(Smf(0, 96, {Track({0x00, 60, 100, 0x00, 0xff, 0x2f, 0x00})}))); // data first
    EXPECT_FALSE(parse(Smf(0, 96, {Track({0x00, 0x90, 60})})));                        // cut event
    EXPECT_FALSE(parse(Smf(0, 96, {Track({0x00, 0xff, 0x01, 0x7f, 'a'})}))); // meta past end
    EXPECT_FALSE(
        parse(Smf(0, 96, {Track({0x00, 0xf8, 0x00, 0xff, 0x2f, 0x00})}))); // real-time byte
    Bytes cut = Smf(0, 96, {Track({0x00, 0xff, 0x2f, 0x00})});
    cut.pop_back(); // the chunk promises one byte more than there is
    EXPECT_FALSE(parse(cut));
    EXPECT_TRUE(parse(Smf(0, 96, {Track({0x00, 0xf0, 0x02, 0x7e, 0xf7, 0x00, 0xff, 0x2f, 0x00})})));
}

} // namespace

namespace {

// Random damage to a valid file (flipped bytes, cuts, inserted bytes): the
// reader answers yes or no and never reads outside its buffer (run under
// AddressSanitizer in CI), and what it accepts has a finite length.
TEST(MidiFile, SurvivesRandomDamage) {
    const Bytes good =
        Smf(1, 96,
            {Track({0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x2f, 0x00}),
             Track({0x00, 0x90, 60, 100, 0x60, 60, 0, 0x00, 0xc0, 5, 0x00, 0xf0, 0x01, 0xf7, 0x10,
                    0xff, 0x2f, 0x00})});
    std::mt19937 rng(42);
    ka::MidiFile f;
    for (int round = 0; round < 20000; ++round) {
        Bytes b = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 3) {
            case 0:
                b[at] = uint8_t(rng());
                break;
            case 1:
                b.resize(at + 1);
                break;
            default:
                b.insert(b.begin() + long(at), uint8_t(rng()));
                break;
            }
        }
        if (f.parse(std::vector<char>(b.begin(), b.end()))) {
            ASSERT_TRUE(std::isfinite(f.seconds()));
        }
    }
}

} // namespace
