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
    explicit OutputStage(uint32_t maxFrames);
    // Interleaved stereo, at most maxFrames frames; the limiter's gain is
    // applied to `mix` in place.
    void process(float* mix, int16_t* out, uint32_t frames, uint32_t deviceRate);

private:
    void ditherStates(size_t samples); // the generator's states for `samples` samples

    float limiterGain_ = 1.f;
    uint32_t ditherState_ = 1u;
    std::vector<float> gain_;            // limiter gain per frame of a block
    std::vector<uint32_t> ditherStates_; // one block's dither: two states a sample
};

} // namespace ka
