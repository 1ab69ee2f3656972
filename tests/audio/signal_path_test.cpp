// The signal path from decoder to device, measured on SDL's disk output:
// rate conversion without aliasing, no clipping before the volume, effect
// changes heard at once on every channel kind, and a position that matches
// what the device got.
#include "audio/kaudio.h"
#include "audio/media_access.h"
#include "support.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr int kRate = 44100;

std::vector<float> Left(const std::string& path) {
    const auto bytes = kt::ReadBytes(path);
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
    std::vector<float> left(bytes.size() / 4);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = float(s[2 * i]) / 32768.f;
    return left;
}

size_t FirstAudible(const std::vector<float>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 0.01f)
            return i;
    return x.size();
}

double RmsDb(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    return 10.0 * std::log10(std::max(sum / double(to - from), 1e-18));
}

int64_t FileFrames(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) / 4 : 0;
}

// Magnitudes of a one-second block: every 1 Hz bin, so the test tones fall
// on bins exactly and need no window.
std::vector<double> Spectrum(const std::vector<float>& x, size_t from) {
    std::vector<float> in(x.begin() + long(from), x.begin() + long(from) + kRate);
    std::vector<fftwf_complex> out(kRate / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kRate, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    std::vector<double> mag(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        mag[k] = std::hypot(out[k][0], out[k][1]);
    return mag;
}

class SignalPath : public ::testing::Test {
protected:
    void SetUp() override {
        output_ = scratch_.path("out.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        ASSERT_TRUE(ka::Init(1, kRate)) << ka::ErrorGetCode();
    }
    void TearDown() override { ka::Free(); }

    // Plays to the end, frees the library and returns the left channel heard.
    std::vector<float> PlayToEnd(ka::Handle h) {
        EXPECT_TRUE(ka::ChannelPlay(h, false));
        EXPECT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(h) == ka::ACTIVE_STOPPED; },
                                std::chrono::seconds(20)));
        EXPECT_TRUE(ka::Free());
        return Left(output_);
    }
    // The engine's way to play a file: a tempo stream over a decoding channel.
    ka::Handle OpenTempo(const std::string& path) {
        const ka::Handle source = ka::StreamCreateFile(path, 0, 0, ka::STREAM_DECODE);
        return source ? ka::TempoCreate(source, ka::FX_FREESOURCE) : 0;
    }

    kt::Scratch scratch_;
    std::string output_;
};

// A 48 kHz file on the 44.1 kHz output: besides the two tones nothing rises
// above -90 dB relative to them (a linear interpolator mirrors the 15 kHz tone
// at -40 dB and worse).
TEST_F(SignalPath, RateConversionAddsNoSpuriousTones) {
    const std::string in = scratch_.path("two_tones.wav");
    ASSERT_TRUE(kt::Ffmpeg("aevalsrc=0.4*sin(2*PI*1000*t)+0.4*sin(2*PI*15000*t):s=48000:d=3",
                           {"-ac", "2", "-c:a", "pcm_s16le"}, in));
    const ka::Handle h = OpenTempo(in);
    ASSERT_NE(h, 0u) << ka::ErrorGetCode();
    const std::vector<float> left = PlayToEnd(h);
    const size_t first = FirstAudible(left);
    ASSERT_GT(left.size(), first + size_t(2.5 * kRate));
    const std::vector<double> mag = Spectrum(left, first + kRate);
    const double tone = std::min(mag[1000], mag[15000]);
    double worst = 0;
    size_t worstAt = 0;
    for (size_t k = 20; k < mag.size(); ++k) {
        if (std::min(k > 1000 ? k - 1000 : 1000 - k, k > 15000 ? k - 15000 : 15000 - k) <= 2)
            continue;
        if (mag[k] > worst) {
            worst = mag[k];
            worstAt = k;
        }
    }
    EXPECT_LT(20 * std::log10(worst / tone), -90.0) << "at " << worstAt << " Hz";
}

// A -1 dBFS sine with +5 dB of equalizer on its band at full volume: the
// samples stay floats through the chain, so nothing is cut before the
// output's last stage, which holds the peaks instead of clipping them.
TEST_F(SignalPath, BoostedFullScaleSineDoesNotClip) {
    const std::string in = scratch_.path("loud.wav");
    ASSERT_TRUE(kt::MakeSineWav(in, 1.5, kRate, 2, 1000, std::pow(10.0, -1 / 20.0)));
    const ka::Handle h = OpenTempo(in);
    ASSERT_NE(h, 0u);
    const ka::HFX fx = ka::ChannelSetFX(h, ka::FX_BFX_PEAKEQ, 0);
    ka::PeakEqParams band;
    band.fCenter = 1000;
    band.fGain = 5;
    ASSERT_TRUE(ka::FXSetParameters(fx, &band));
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_VOL, 1));
    const std::vector<float> left = PlayToEnd(h);
    int run = 0, longest = 0;
    for (float v : left) {
        run = std::fabs(v) >= 32767.f / 32768.f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 1);
    const size_t first = FirstAudible(left);
    EXPECT_GT(RmsDb(left, first + kRate / 2, first + kRate), -4.0); // still loud
}

struct Kind {
    const char* name;
    float tempo; // percent; 0 leaves SoundTouch out
};

class EveryKind : public SignalPath, public ::testing::WithParamInterface<Kind> {};

std::atomic<int> g_reads{0}, g_seeks{0};
void CountAccess(ka::MediaAccess what) {
    if (what == ka::MediaAccess::Seek)
        ++g_seeks;
    else if (what == ka::MediaAccess::Read)
        ++g_reads;
}

// The first run of at least `least` exact zeros from `from` on, as [begin,
// end): where the output held still (the disk device writes zeros while
// paused; a sine has no such run).
std::pair<size_t, size_t> SilentGap(const std::vector<float>& x, size_t from, size_t least) {
    size_t run = 0;
    for (size_t i = from; i < x.size(); ++i) {
        run = x[i] == 0.f ? run + 1 : 0;
        if (run >= least && (i + 1 == x.size() || x[i + 1] != 0.f))
            return {i + 1 - run, i + 1};
    }
    return {x.size(), x.size()};
}

// An equalizer change on a playing MP3 (tempo stream, as the engine plays
// it) is heard within 50 ms of the call, with SoundTouch in the path or not.
// Measured in the output's own time, so a busy machine cannot bend it: the
// output holds still around the call until the decoding thread has redone
// what was buffered, and at most 50 ms of the old sound may follow.
TEST_P(EveryKind, EqualizerChangeIsHeardWithinFiftyMilliseconds) {
    const std::string in = scratch_.path("song.mp3");
    ASSERT_TRUE(kt::Ffmpeg("sine=frequency=1000:duration=3",
                           {"-af", "volume=3", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"},
                           in));
    ASSERT_TRUE(ka::SetConfig(ka::CONFIG_BUFFER, 500)); // a deep decode-ahead
    const ka::Handle h = OpenTempo(in);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_TEMPO, GetParam().tempo));
    const ka::HFX fx = ka::ChannelSetFX(h, ka::FX_BFX_PEAKEQ, 0);
    ka::PeakEqParams band;
    band.fCenter = 1000;
    ASSERT_TRUE(ka::FXSetParameters(fx, &band));
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(h) > 4 * kRate; },
                            std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t pausedAt = FileFrames(output_);
    ASSERT_TRUE(ka::Stop());
    g_seeks = 0;
    g_reads = 0;
    ka::SetMediaAccessObserver(CountAccess);
    band.fGain = -12;
    ASSERT_TRUE(ka::FXSetParameters(fx, &band));
    // The decoding thread redoes the buffered sound while nothing is heard: a
    // seek back and a chunk or a few (more behind SoundTouch), then the ring
    // is topped up again chunk by chunk (some twenty reads for its half
    // second); a dozen reads are past the redone part.
    EXPECT_TRUE(kt::WaitFor([&] { return g_seeks.load() > 0 && g_reads.load() >= 12; },
                            std::chrono::seconds(20)))
        << g_seeks.load() << " seeks, " << g_reads.load() << " reads";
    ka::SetMediaAccessObserver(nullptr);
    // Held long enough for the device to write silence that marks the call.
    const int64_t stoppedAt = FileFrames(output_);
    EXPECT_TRUE(kt::WaitFor([&] { return FileFrames(output_) >= stoppedAt + 3000; },
                            std::chrono::seconds(20)));
    ASSERT_TRUE(ka::Start());
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(h) == ka::ACTIVE_STOPPED; },
                            std::chrono::seconds(20)));
    ASSERT_TRUE(ka::Free());
    const std::vector<float> left = Left(output_);
    const size_t ms = kRate / 1000;
    const auto [gapFrom, gapTo] = SilentGap(left, size_t(std::max<int64_t>(pausedAt, 0)), 2000);
    ASSERT_GT(gapFrom, 200 * ms);
    ASSERT_LT(gapTo + 150 * ms, left.size());
    const double before = RmsDb(left, gapFrom - 200 * ms, gapFrom - 30 * ms);
    EXPECT_NEAR(RmsDb(left, gapTo + 50 * ms, gapTo + 150 * ms) - before, -12.0, 1.5);
}

// The reported position follows what reached the device file (SDL's disk
// writer buffers up to one 4 KiB block of it), within 30 ms.
TEST_P(EveryKind, PositionMatchesTheDeviceOutput) {
    const std::string in = scratch_.path("long.wav");
    ASSERT_TRUE(kt::MakeSineWav(in, 4, kRate, 2, 440, 0.5));
    const ka::Handle h = OpenTempo(in);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(ka::ChannelSetAttribute(h, ka::ATTRIB_TEMPO, GetParam().tempo));
    const double speed = 1 + GetParam().tempo / 100.0;
    const int64_t framesBefore = FileFrames(output_);
    ASSERT_TRUE(ka::ChannelPlay(h, false));
    // Each position is read between two looks at the device file that saw the
    // same size: no block was written meanwhile, whatever the scheduler did.
    std::vector<std::pair<int64_t, double>> samples; // file frames, position seconds
    for (int tries = 0; samples.size() < 10 && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const int64_t framesAt = FileFrames(output_);
        const double pos = ka::ChannelBytes2Seconds(h, ka::ChannelGetPosition(h));
        if (FileFrames(output_) == framesAt && ka::ChannelIsActive(h) == ka::ACTIVE_PLAYING)
            samples.emplace_back(framesAt, pos);
    }
    ASSERT_GE(samples.size(), 5u);
    ASSERT_TRUE(ka::Free());
    const std::vector<float> left = Left(output_);
    const size_t first = std::max<size_t>(FirstAudible(left), size_t(framesBefore)) - 1;
    double error = 0;
    for (const auto& [frames, pos] : samples)
        error += pos - double(frames - int64_t(first)) * speed / kRate;
    error /= double(samples.size());
    EXPECT_LT(std::fabs(error), 0.030) << "mean difference " << error << " s";
}

INSTANTIATE_TEST_SUITE_P(All, EveryKind, ::testing::Values(Kind{"Neutral", 0}, Kind{"Faster", 20}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
