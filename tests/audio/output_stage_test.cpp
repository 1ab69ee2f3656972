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

// The generator's sequence, however the blocks cut it: sizes around the
// stage's chunks (256 samples) and vectors, single frames, the largest
// block, seeded random sizes, and whole blocks (no dither drawn) between
// them; on each vector path the processor has.
TEST(OutputStage, DitherFollowsTheGeneratorAcrossBlocksOfAnySize) {
    std::vector<uint32_t> sizes = {1u,   3u,    8u,   1023u, 4096u, 5u,    2u,   1024u, 127u,
                                   128u, 129u,  255u, 0u,    256u,  257u,  64u,  63u,   65u,
                                   1u,   1024u, 0u,   1024u, 4095u, 2047u, 513u, 7u};
    uint32_t x = 11;
    for (int k = 0; k < 60; ++k) {
        x = x * 1664525u + 1013904223u;
        sizes.push_back(k % 10 == 9 ? 0u : 1u + (x >> 8) % 4096u); // 0: a whole block
    }
    for (const auto path : {ka::OutputStage::Path::Best, ka::OutputStage::Path::Sse2}) {
        ka::OutputStage stage(4096, path);
        PlainDither model;
        int block = 0;
        for (const uint32_t size : sizes) {
            const bool whole = size == 0;
            const uint32_t frames = whole ? 300u : size;
            std::vector<float> mix(frames * 2);
            for (float& v : mix) {
                x = x * 1664525u + 1013904223u;
                v = whole ? float(int32_t(x) >> 17) / 32768.f
                          : 0.9f * (float(int32_t(x)) / 2147483648.f); // within the ceiling
            }
            const std::vector<float> in = mix;
            std::vector<int16_t> out(mix.size());
            stage.process(mix.data(), out.data(), frames, 44100);
            for (size_t i = 0; i < in.size(); ++i) {
                const float d = whole ? 0.f : model.next();
                const float v = std::clamp(in[i] * 32768.f + d, -32768.f, 32767.f);
                ASSERT_EQ(out[i], int16_t(std::lrint(v)))
                    << "path " << int(path) << ", block " << block << ", sample " << i;
            }
            ++block;
        }
    }
}

TEST(OutputStage, WholeSamplesPassAndNonFiniteIsSilent) {
    for (const auto path : {ka::OutputStage::Path::Best, ka::OutputStage::Path::Sse2}) {
        ka::OutputStage stage(4096, path);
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
            for (const size_t at : {size_t(41), size_t(127)}) { // in the vectors, in the tail
                std::vector<float> block(2 * 64, 0.25f);
                block[at] = bad;
                stage.process(block.data(), out.data(), 64, 44100);
                EXPECT_LE(std::abs(out[at]), 1) << at; // silence, dithered
                for (size_t i = 0; i < block.size(); ++i)
                    ASSERT_LE(std::abs(out[i]), 8193) << i; // never louder than the input
            }
        }
    }
}

// The checks that skip the limiter and the dither look at every sample,
// wherever in the block it is (vector steps or the tail after them).
TEST(OutputStage, OneSampleDecidesLimitAndDither) {
    constexpr uint32_t kFrames = 999;
    for (const auto path : {ka::OutputStage::Path::Best, ka::OutputStage::Path::Sse2})
        for (const size_t at : {0, 5, 8, 15, 16, 17, 1000, 1983, 1984, 1990, 1991, 1992, 1997}) {
            std::vector<float> whole(2 * kFrames);
            for (size_t i = 0; i < whole.size(); ++i)
                whole[i] = float(int(i * 37 % 30000) - 15000) / 32768.f;
            std::vector<int16_t> out(whole.size());
            ka::OutputStage stage(kFrames, path);
            std::vector<float> mix = whole;
            mix[at] = 1.5f; // over: limited, so below full scale
            stage.process(mix.data(), out.data(), kFrames, 44100);
            EXPECT_LE(out[at], 32704) << "path " << int(path) << ", sample " << at;

            mix = whole;
            mix[at] += 0.25f / 32768.f; // a fraction: the whole block is dithered
            stage.process(mix.data(), out.data(), kFrames, 44100);
            size_t moved = 0;
            for (size_t i = 0; i < whole.size(); ++i)
                moved += out[i] != int16_t(std::lrint(whole[i] * 32768.f)) ? 1 : 0;
            EXPECT_GT(moved, 0u) << "path " << int(path) << ", sample " << at;
        }
}

} // namespace
