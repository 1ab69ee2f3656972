// The output's last stage: the float mix to the device's 16-bit samples,
// once. A peak limiter that only acts on overs (a mix within full scale
// passes unchanged), then TPDF dither when the samples are not already whole
// 16-bit values (16-bit sources at unity gain stay bit for bit). The dither
// is the difference of two draws of a xorshift generator (seed 1), the first
// minus the second, sample after sample across blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ka {

class OutputStage {
public:
    // The vector code used: the best the processor has, or SSE2 only (what
    // every x86-64 has; chosen in tests to check that path too).
    enum class Path { Best, Sse2 };

    explicit OutputStage(uint32_t maxFrames, Path path = Path::Best);
    // Interleaved stereo, at most maxFrames frames; the limiter's gain is
    // applied to `mix` in place.
    void process(float* mix, int16_t* out, uint32_t frames, uint32_t deviceRate);

    // The generator runs in kLanes chains, each kRun samples (2 * kRun
    // states) of a chunk of kChunk samples.
    static constexpr size_t kLanes = 16;
    static constexpr size_t kRun = 32;
    static constexpr size_t kChunk = kLanes * kRun;

private:
    void fillDither(float* to, size_t samples); // the next `samples` samples' dither
    void nextChunk(float* to);

    float limiterGain_ = 1.f;
    bool avx2_ = false;
    uint32_t lanes_[kLanes];    // each chain's state before its next run
    std::vector<float> gain_;   // limiter gain per frame of a block
    std::vector<float> dither_; // one block's dither, a value a sample
    std::vector<float> spare_;  // the rest of a chunk a block ended within
    size_t spareAt_ = kChunk;   // its first unused value
};

} // namespace ka
