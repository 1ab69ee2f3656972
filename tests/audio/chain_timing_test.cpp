// Effects and DSP procedures are applied as audio is decoded ahead of the
// output; these check the decode-ahead never lets unprocessed (or stale)
// audio reach the device: not before the first play, not after a change.
#include "audio/kaudio.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr double kInputAmplitude = 0.5;
const double kInputDb = 20.0 * std::log10(kInputAmplitude / std::sqrt(2.0));

std::vector<int16_t> ReadLeft(const std::string& path) {
    const auto bytes = kt::ReadBytes(path);
    const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
    std::vector<int16_t> left;
    for (size_t i = 0; i < bytes.size() / 4; ++i)
        left.push_back(s[2 * i]);
    return left;
}

size_t FirstAudible(const std::vector<int16_t>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > 300)
            return i;
    return x.size();
}

double RmsDb(const std::vector<int16_t>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    const double rms = std::sqrt(sum / double(to - from)) / 32768.0;
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

void HalveSamples(ka::HDSP, ka::Handle, float* samples, uint32_t frames, uint32_t chans, uint32_t) {
    for (size_t i = 0; i < size_t(frames) * chans; ++i)
        samples[i] *= 0.5f;
}

// A -12 dB band centred on the test tone.
ka::HFX CutAtOneKilohertz(ka::Handle h) {
    const ka::HFX fx = ka::ChannelSetFX(h, ka::FX_BFX_PEAKEQ, 0);
    if (fx == 0)
        return 0;
    ka::PeakEqParams band;
    band.fCenter = 1000;
    band.fBandwidth = 1;
    band.fGain = -12;
    return ka::FXSetParameters(fx, &band) ? fx : 0;
}

class ChainTiming : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = scratch_.path("sine.wav");
        output_ = scratch_.path("out.raw");
        ASSERT_TRUE(kt::MakeSineWav(input_, 1.5, kRate, 2, 1000, kInputAmplitude));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        ASSERT_TRUE(ka::Init(1, kRate)) << ka::ErrorGetCode();
        // A deep decode-ahead: the longer it is, the more a late chain would show.
        ASSERT_TRUE(ka::SetConfig(ka::CONFIG_BUFFER, 500));
        handle_ = ka::StreamCreateFile(input_, 0, 0, 0);
        ASSERT_NE(handle_, 0u) << ka::ErrorGetCode();
    }

    // Waits for the end, frees the library and returns the left channel heard.
    std::vector<int16_t> FinishAndRead() {
        EXPECT_TRUE(kt::WaitFor([&] { return ka::ChannelIsActive(handle_) == ka::ACTIVE_STOPPED; },
                                std::chrono::seconds(10)));
        EXPECT_TRUE(ka::Free());
        return ReadLeft(output_);
    }

    kt::Scratch scratch_;
    std::string input_, output_;
    ka::Handle handle_ = 0;
};

TEST_F(ChainTiming, EffectsAndDspSetBeforePlayAreHeardFromTheFirstSample) {
    // Time enough for a stream that decodes on creation to fill its buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NE(ka::ChannelSetDSP(handle_, HalveSamples, 0), 0u);
    ASSERT_NE(CutAtOneKilohertz(handle_), 0u);
    ASSERT_TRUE(ka::ChannelPlay(handle_, false));
    const auto left = FinishAndRead();
    const size_t first = FirstAudible(left);
    ASSERT_LT(first + kRate, left.size());
    // The first 50 ms: -6 dB from the DSP and -12 dB from the band. The
    // equalizer's own settling is a few periods of the tone, well under 1 dB.
    EXPECT_NEAR(RmsDb(left, first, first + kRate / 20) - kInputDb, -18.0, 1.0);
    EXPECT_NEAR(RmsDb(left, first + kRate / 2, first + kRate) - kInputDb, -18.0, 0.3);
}

TEST_F(ChainTiming, ChainChangesWhilePlayingAreHeardWithinTheDeviceBuffer) {
    ASSERT_TRUE(ka::ChannelPlay(handle_, false));
    const int64_t bytesPerSecond = 2 * 2 * kRate;
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(handle_) > bytesPerSecond / 4; },
                            std::chrono::seconds(5)));
    const ka::HDSP dsp = ka::ChannelSetDSP(handle_, HalveSamples, 0);
    ASSERT_NE(dsp, 0u);
    const int64_t addedAt = ka::ChannelGetPosition(handle_);
    ASSERT_TRUE(
        kt::WaitFor([&] { return ka::ChannelGetPosition(handle_) > addedAt + bytesPerSecond / 2; },
                    std::chrono::seconds(5)));
    ASSERT_TRUE(ka::ChannelRemoveDSP(handle_, dsp));
    const int64_t removedAt = ka::ChannelGetPosition(handle_);
    const auto left = FinishAndRead();
    const size_t first = FirstAudible(left);
    const size_t added = first + size_t(addedAt / 4), removed = first + size_t(removedAt / 4);
    ASSERT_LT(removed + kRate / 5, left.size());

    // Full level until the change, halved from one device buffer after it
    // (not a whole decode-ahead later), full again after the removal.
    const size_t slack = kRate / 10;
    EXPECT_NEAR(RmsDb(left, first + kRate / 50, added - slack) - kInputDb, 0.0, 0.3);
    EXPECT_NEAR(RmsDb(left, added + slack, removed - slack) - kInputDb, -6.02, 0.3);
    EXPECT_NEAR(RmsDb(left, removed + slack, removed + 2 * slack) - kInputDb, 0.0, 0.3);
}

TEST_F(ChainTiming, ParameterChangesWhilePlayingAreHeardWithinTheDeviceBuffer) {
    const ka::HFX fx = ka::ChannelSetFX(handle_, ka::FX_BFX_PEAKEQ, 0);
    ASSERT_NE(fx, 0u);
    ka::PeakEqParams band;
    band.fCenter = 1000;
    band.fBandwidth = 1;
    band.fGain = 0;
    ASSERT_TRUE(ka::FXSetParameters(fx, &band));
    ASSERT_TRUE(ka::ChannelPlay(handle_, false));
    const int64_t bytesPerSecond = 2 * 2 * kRate;
    ASSERT_TRUE(kt::WaitFor([&] { return ka::ChannelGetPosition(handle_) > bytesPerSecond / 4; },
                            std::chrono::seconds(5)));
    // A dragged slider: many changes in a row, the last one at -12 dB.
    for (float gain = -1; gain >= -12; gain -= 1) {
        band.fGain = gain;
        ASSERT_TRUE(ka::FXSetParameters(fx, &band));
    }
    const int64_t changedAt = ka::ChannelGetPosition(handle_);
    const auto left = FinishAndRead();
    const size_t first = FirstAudible(left);
    const size_t changed = first + size_t(changedAt / 4);
    const size_t slack = kRate / 10;
    ASSERT_LT(changed + 3 * slack, left.size());

    EXPECT_NEAR(RmsDb(left, first + kRate / 50, changed - slack) - kInputDb, 0.0, 0.3);
    EXPECT_NEAR(RmsDb(left, changed + slack, changed + 3 * slack) - kInputDb, -12.0, 1.0);
}

} // namespace
