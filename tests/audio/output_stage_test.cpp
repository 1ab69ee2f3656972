// The output's last stage against a plain model of it: the dither is the
// generator's sequence sample after sample, whatever the block sizes (the
// stage computes it in parallel chains), whole samples pass untouched, and
// what is not a number becomes (dithered) silence.
#include "audio/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The dither as first written: two serial draws per sample, first minus second.
class PlainDither {
public:
    float next() {
        const float a = draw();
        return a - draw();
    }

private:
    float draw() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) * (1.f / 16777216.f);
    }
    uint32_t state_ = 1u;
};

TEST(OutputStage, DitherFollowsTheGeneratorAcrossBlocksOfAnySize) {
    ka::OutputStage stage(4096);
    PlainDither model;
    uint32_t x = 7;
    int block = 0;
    for (const uint32_t frames : {1u, 3u, 8u, 1023u, 4096u, 5u, 2u, 1024u}) {
        std::vector<float> mix(frames * 2);
        for (float& v : mix) {
            x = x * 1664525u + 1013904223u;
            v = 0.9f * (float(int32_t(x)) / 2147483648.f); // within the ceiling, not whole
        }
        const std::vector<float> in = mix;
        std::vector<int16_t> out(mix.size());
        stage.process(mix.data(), out.data(), frames, 44100);
        for (size_t i = 0; i < in.size(); ++i) {
            const float v = std::clamp(in[i] * 32768.f + model.next(), -32768.f, 32767.f);
            ASSERT_EQ(out[i], int16_t(std::lrint(v))) << "block " << block << ", sample " << i;
        }
        ++block;
    }
}

TEST(OutputStage, WholeSamplesPassAndNonFiniteIsSilent) {
    ka::OutputStage stage(4096);
    std::vector<float> whole(2 * 999);
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = float(int(i * 37 % 60000) - 30000) / 32768.f;
    std::vector<int16_t> out(whole.size());
    std::vector<float> mix = whole;
    stage.process(mix.data(), out.data(), 999, 44100);
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(out[i], int16_t(std::lrint(whole[i] * 32768.f))) << i;

    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::vector<float> block(2 * 64, 0.25f);
        block[41] = bad;
        stage.process(block.data(), out.data(), 64, 44100);
        EXPECT_LE(std::abs(out[41]), 1); // silence, dithered
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_LE(std::abs(out[i]), 8193) << i; // never louder than the input
    }
}

} // namespace
