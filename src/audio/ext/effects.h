// The built-in effects behind MakeEffect.
#pragma once

#include "audio/effect.h"
#include "audio/ext/biquad.h"
#include "audio/ext/param_slot.h"
#include "audio/kaudio.h"

#include <array>
#include <vector>

namespace ka::dsp {
namespace tank {
struct Combs;
struct AllPasses;
} // namespace tank

// Many peaking bands in one effect; PeakEqParams.lBand addresses a band.
class PeakEq final : public Effect {
public:
    static constexpr int kMaxBands = 64;
    PeakEq();
    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) override;
    bool setParameters(const void* params) override;
    bool getParameters(void* params) const override;
    void reset() override;

private:
    struct Bank {
        std::array<PeakEqParams, kMaxBands> bands{};
        std::array<bool, kMaxBands> used{};
    };
    void design(uint32_t rate);
    void runOne(int band, uint32_t ch, float* samples, uint32_t frames, uint32_t channels);

    mutable std::mutex controlMutex_; // serialises read-modify-write of control_
    Bank control_;                    // control threads' copy
    ParamSlot<Bank> slot_;
    Bank active_; // audio thread's copy
    uint32_t designedRate_ = 0;
    std::array<BiquadCoeffs, kMaxBands> coeffs_{};
    std::array<int, kMaxBands> activeBands_{}; // bands that are not the identity
    int activeCount_ = 0;
    std::array<std::array<BiquadState, kMaxChannels>, kMaxBands> state_{};
};

// Feed-forward compressor with make-up gain and a short look-ahead (pre-delay).
class Compressor final : public Effect {
public:
    Compressor();
    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) override;
    bool setParameters(const void* params) override;
    bool getParameters(void* params) const override;
    void reset() override;

private:
    static constexpr uint32_t kDelayFrames = 1024; // 4 ms at 192 kHz fits
    ParamSlot<CompressorParams> slot_;
    CompressorParams active_;
    // Room for kDelayFrames * kMaxChannels; a frame takes `stride_` slots:
    // the stream's channel count (a small footprint for stereo), widened to
    // kMaxChannels for good if the count ever changes.
    std::vector<float> delay_;
    uint32_t stride_ = 0; // 0 until the first block
    uint32_t writePos_ = 0;
    void widenDelayLine();
    static void framePeaks(float* block, uint32_t n, uint32_t channels, uint32_t chans,
                           float* peaks);
    uint32_t delayPacked(float* block, uint32_t n, uint32_t channels, uint32_t lag,
                         uint32_t writePos, const double* gains);
    double envelope_ = 0; // linear peak follower
};

// Stereo reverb tank (parallel damped combs into series all-passes) fed with
// the mix of all channels; left tank output goes to even channels, right to odd.
class Reverb final : public Effect {
public:
    Reverb();
    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) override;
    bool setParameters(const void* params) override;
    bool getParameters(void* params) const override;
    void reset() override;

private:
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;
    static constexpr uint32_t kMaxRate = 192000;
    struct Line {
        std::vector<float> buffer; // sized once for kMaxRate
        uint32_t length = 1;
        uint32_t pos = 0;
        float filter = 0; // damping low-pass memory (combs)
    };
    static constexpr uint32_t kChunk = 256; // frames per pass of the tank
    void configure(uint32_t rate);
    // The tank's state as its loops take it, and back.
    void loadTank(tank::Combs* combs, tank::AllPasses* allPasses);
    void saveTank(const tank::Combs* combs, const tank::AllPasses* allPasses);

    ParamSlot<ReverbParams> slot_;
    ReverbParams active_;
    uint32_t configuredRate_ = 0;
    bool dirty_ = true;
    std::array<std::array<Line, kCombs>, 2> combs_;
    std::array<std::array<Line, kAllPasses>, 2> allPasses_;
    std::array<float, kCombs> feedback_{};
    float damping_ = 0;
    float inGain_ = 1;
    float wetGain_ = 0;
};

// Dynamic amplifier: raises quiet passages toward the target level, cuts at
// once when the signal would pass it, leaves near-silence alone.
class DynamicAmp final : public Effect {
public:
    DynamicAmp();
    void process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) override;
    bool setParameters(const void* params) override;
    bool getParameters(void* params) const override;
    void reset() override;

private:
    void processSegment(float* samples, uint32_t frames, uint32_t channels, uint32_t rate);

    ParamSlot<DampParams> slot_;
    DampParams active_;
    std::atomic<float> currentGain_{1};
    double gain_ = 1;
    double envelope_ = 0; // recent peak, 16-bit units
    double loudFor_ = 0;  // seconds the signal has been above the quiet level
};

} // namespace ka::dsp
