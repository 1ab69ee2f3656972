// What the player really outputs: SDL's disk driver writes the mix to a file,
// which is analysed for frequency, level, pan, length and gaps.
#include "audio/kaudio.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr double kInputAmplitude = 0.5;

struct Output {
    std::vector<int16_t> left, right;
};

Output ReadDiskOutput(const std::string& path) {
    const auto bytes = kt::ReadBytes(path);
    Output o;
    const size_t frames = bytes.size() / 4;
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
    for (size_t i = 0; i < frames; ++i) {
        o.left.push_back(s[2 * i]);
        o.right.push_back(s[2 * i + 1]);
    }
    return o;
}

struct Span {
    size_t first = 0, last = 0;
    bool found = false;
};

Span Audible(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    Span s;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i]) > 300 || std::abs(b[i]) > 300) {
            if (!s.found)
                s.first = i;
            s.last = i;
            s.found = true;
        }
    }
    return s;
}

double RmsDb(const std::vector<int16_t>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    const double rms = std::sqrt(sum / double(to - from)) / 32768.0;
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

double FrequencyHz(const std::vector<int16_t>& x, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            ++crossings;
    return crossings * double(kRate) / double(to - from);
}

// Longest run of 10 ms windows without any sample above the threshold.
bool HasGap(const std::vector<int16_t>& x, size_t from, size_t to) {
    const size_t win = kRate / 100;
    for (size_t w = from; w + win <= to; w += win) {
        int peak = 0;
        for (size_t i = w; i < w + win; ++i)
            peak = std::max(peak, std::abs(int(x[i])));
        if (peak < 300)
            return true;
    }
    return false;
}

struct PanCase {
    const char* name;
    float volume;
    float pan;
    double leftDb; // relative to the input level; NAN = silent
    double rightDb;
};

void PrintTo(const PanCase& c, std::ostream* os) {
    *os << c.name;
}

// A sine WAV in a scratch folder, SDL's disk driver writing to `output`, and
// the library started with a decode-ahead of `bufferMs`; the stream's handle
// comes back, 0 (with a failure recorded) if any step fails.
struct SineOnDisk {
    kt::Scratch scratch;
    std::string output = scratch.path("out.raw");

    ka::Handle Start(double seconds, int bufferMs) {
        const std::string input = scratch.path("sine.wav");
        if (!kt::MakeSineWav(input, seconds, kRate, 2, 1000, kInputAmplitude)) {
            ADD_FAILURE() << "cannot write " << input;
            return 0;
        }
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        if (!ka::Init(1, kRate) || !ka::SetConfig(ka::CONFIG_BUFFER, uint32_t(bufferMs))) {
            ADD_FAILURE() << "the library did not start: " << ka::ErrorGetCode();
            return 0;
        }
        const ka::Handle h = ka::StreamCreateFile(input, 0, 0, 0);
        if (h == 0)
            ADD_FAILURE() << "cannot open " << input << ": " << ka::ErrorGetCode();
        return h;
    }
};

class DiskOutputTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(DiskOutputTest, SineComesOutAtFrequencyLevelPanAndFullLength) {
    const PanCase c = GetParam();
    SineOnDisk disk;
    // A deep decode-ahead keeps a loaded test machine from starving the output.
    const ka::Handle h = disk.Start(1.0, 500);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_VOL, c.volume));
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_PAN, c.pan));
    std::atomic<int> ends{0};
    std::atomic<bool> onCallerThread{false};
    const auto caller = std::this_thread::get_id();
    ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_END, 0,
                                 [&](ka::HSYNC, ka::Handle, uint32_t) {
                                     if (std::this_thread::get_id() == caller)
                                         onCallerThread = true;
                                     ++ends;
                                 }),
              0u);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return ends.load() > 0; }, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ends.load(), 1);
    EXPECT_FALSE(onCallerThread.load());
    EXPECT_EQ(ka::ChannelIsActive(h), ka::ACTIVE_STOPPED);
    EXPECT_TRUE(ka::StreamFree(h));
    ASSERT_TRUE(ka::Free());

    const Output out = ReadDiskOutput(disk.output);
    const Span span = Audible(out.left, out.right);
    ASSERT_TRUE(span.found);
    const size_t length = span.last - span.first + 1;
    EXPECT_NEAR(double(length) / kRate, 1.0, 0.02);
    const size_t from = span.first + kRate / 10, to = span.last - kRate / 10;
    const double inputDb = 20.0 * std::log10(kInputAmplitude / std::sqrt(2.0));
    auto check = [&](const std::vector<int16_t>& ch, double expectDb, const char* side) {
        if (std::isnan(expectDb)) {
            EXPECT_LT(RmsDb(ch, from, to), -60.0) << side;
            return;
        }
        EXPECT_NEAR(RmsDb(ch, from, to) - inputDb, expectDb, 0.2) << side;
        EXPECT_NEAR(FrequencyHz(ch, from, to), 1000.0, 3.0) << side;
        EXPECT_FALSE(HasGap(ch, span.first, span.last)) << side;
    };
    check(out.left, c.leftDb, "left");
    check(out.right, c.rightDb, "right");
}

INSTANTIATE_TEST_SUITE_P(VolumeAndPan, DiskOutputTest,
                         ::testing::Values(PanCase{"full", 1.f, 0.f, 0.0, 0.0},
                                           PanCase{"half_volume", 0.5f, 0.f, -6.02, -6.02},
                                           PanCase{"hard_left", 1.f, -1.f, 0.0, NAN},
                                           PanCase{"half_right", 1.f, 0.5f, -6.02, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskOutput, VolumeChangeIsHeardWithinTheBuffer) {
    SineOnDisk disk;
    const ka::Handle h = disk.Start(2.0, 500);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(h) > 2 * 2 * kRate / 2; },
                            std::chrono::seconds(5)));
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_VOL, 0.f));
    const int64_t mutedAt = ka::ChannelGetPosition(h);
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(h) == ka::ACTIVE_STOPPED; },
                            std::chrono::seconds(5)));
    ASSERT_TRUE(ka::Free());

    const Output out = ReadDiskOutput(disk.output);
    const Span span = Audible(out.left, out.right);
    ASSERT_TRUE(span.found);
    // The sound stops about where the position was when the volume went to
    // zero: volume is applied as the output mixes, so the 500 ms the decoder
    // runs ahead does not delay it; only the device's own buffer does.
    const double heard = double(span.last - span.first) / kRate;
    const double mutedSeconds = double(mutedAt) / (4.0 * kRate);
    EXPECT_GT(heard, mutedSeconds - 0.05);
    EXPECT_LT(heard, mutedSeconds + 0.1);
}

// A position signal fires when the output reaches its position, also while
// the decoding thread sleeps through a deep decode-ahead (2 s here, so a
// thread that only looked when the ring drained would be late by far more
// than the bound), and for a signal set while it already sleeps. Measured in
// output time: the position the channel reports as the signal arrives.
TEST(DiskOutput, PositionSignalFiresWhenTheOutputReachesIt) {
    SineOnDisk disk;
    const ka::Handle h = disk.Start(3.0, 2000);
    ASSERT_NE(h, 0u);
    const struct {
        const char* when;
        double at; // seconds
    } signals[] = {{"set before play", 0.6}, {"set while playing", 0.9}};
    std::atomic<int64_t> reportedAt[2] = {-1, -1};
    auto setSignal = [&](int i) {
        ASSERT_NE(ka::ChannelSetSync(h, ka::SYNC_POS | ka::SYNC_ONETIME,
                                     uint64_t(ka::ChannelSeconds2Bytes(h, signals[i].at)),
                                     [&, i](ka::HSYNC, ka::Handle, uint32_t) {
                                         reportedAt[i] = ka::ChannelGetPosition(h);
                                     }),
                  0u);
    };
    setSignal(0);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return reportedAt[0].load() >= 0; }, std::chrono::seconds(5)));
    setSignal(1);
    ASSERT_TRUE(kt::WaitFor([&] { return reportedAt[1].load() >= 0; }, std::chrono::seconds(5)));
    for (int i = 0; i < 2; ++i) {
        const double late = ka::ChannelBytes2Seconds(h, reportedAt[i].load()) - signals[i].at;
        EXPECT_GE(late, 0.0) << signals[i].when;
        EXPECT_LT(late, 0.15) << signals[i].when;
    }
    ASSERT_TRUE(ka::Free());
}

} // namespace
