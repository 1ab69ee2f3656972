// The 16-bit and level views against the plain per-sample rules they
// replace: rounding ties to even, clamping at both ends, NaN and infinities
// as silence, and every block length (the vector loops leave remainders).
#include "audio/sample_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The reference for ToInt16 scales by 32768, clamps to the int16 range, then rounds with lrint,
// which under the default rounding mode breaks ties to even; any non-finite input gives 0.
int16_t PlainInt16(float v) {
    if (!std::isfinite(v))
        return 0;
    return int16_t(std::lrint(std::clamp(v * 32768.f, -32768.f, 32767.f)));
}

// The reference for PackedPeaks feeds even channel indexes to the left peak and odd ones to the
// right, while mono feeds both; left fills the low 16 bits and right the high 16.
uint32_t PlainPeaks(const float* in, size_t frames, size_t chans) {
    float left = 0, right = 0;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < chans; ++c) {
            const float v = std::fabs(in[f * chans + c]);
            if (chans == 1 || (c & 1) == 0)
                left = std::max(left, v);
            if (chans == 1 || (c & 1) == 1)
                right = std::max(right, v);
        }
    // A NaN never wins std::max against the running value, so it is passed over, but an infinity
    // becomes the peak and is then packed as 0; peaks above 1 are capped, so 1.0 packs as 32768.
    const auto scale = [](float v) {
        return std::isfinite(v) ? uint32_t(std::lrint(std::min(v, 1.f) * 32768.f)) : 0u;
    };
    return scale(left) | (scale(right) << 16);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Samples with the awkward values mixed in at seeded places.
std::vector<float> Samples(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> wide(-1.2f, 1.2f);
    const float awkward[] = {kNaN, kInf, -kInf, 0.5f / 32768, 1.5f / 32768, -2.5f / 32768,
                             1.f,  -1.f, -0.f,  2.f,          -1e30f,       32767.5f / 32768};
    std::vector<float> x(count);
    for (float& v : x)
        v = rng() % 5 == 0 ? awkward[rng() % std::size(awkward)] : wide(rng);
    return x;
}

TEST(SampleViews, Int16MatchesThePlainRuleAtEveryLength) {
    for (size_t count = 0; count <= 40; ++count)
        for (unsigned seed = 1; seed <= 20; ++seed) {
            const std::vector<float> x = Samples(count, seed);
            // One extra slot holding a sentinel shows whether the conversion writes past count.
            std::vector<int16_t> got(count + 1, 0x5A5A);
            ka::ToInt16(x.data(), got.data(), count);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(got[i], PlainInt16(x[i])) << "value " << x[i] << " at " << i;
            EXPECT_EQ(got[count], 0x5A5A) << "wrote past the end";
        }
}

TEST(SampleViews, Int16Edges) {
    // Ties round to even: 0.5 goes to 0, 1.5 to 2 and -2.5 to -2, while 1.0 clamps to 32767 and
    // -1.5 to -32768.
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {0.5f / 32768, 0}, {1.5f / 32768, 2},         {-2.5f / 32768, -2}, {1.f, 32767},
        {-1.f, -32768},    {-1.5f, -32768},           {kNaN, 0},           {kInf, 0},
        {-kInf, 0},        {32766.5f / 32768, 32766},
    };
    for (const auto& c : cases) {
        std::vector<float> block(9, c.in); // through the vector loop and the tail
        std::vector<int16_t> out(block.size());
        ka::ToInt16(block.data(), out.data(), block.size());
        for (int16_t v : out)
            EXPECT_EQ(v, c.out) << c.in;
    }
}

TEST(SampleViews, PeaksMatchThePlainRuleForEveryLayout) {
    for (size_t chans : {1u, 2u, 3u, 6u})
        for (size_t frames = 0; frames <= 33; ++frames)
            for (unsigned seed = 1; seed <= 20; ++seed) {
                const std::vector<float> x = Samples(frames * chans, seed);
                ASSERT_EQ(ka::PackedPeaks(x.data(), frames, chans),
                          PlainPeaks(x.data(), frames, chans))
                    << chans << " channels, " << frames << " frames, seed " << seed;
            }
}

TEST(SampleViews, PeaksPassOverNaNButNotInfinity) {
    const std::vector<float> nanLeft = {kNaN, 0.25f, 0.5f, -0.75f, kNaN, 0.f};
    // The NaN values in frames 0 and 2 on the left are skipped, which leaves 0.5 (16384) on the
    // left and 0.75 (24576) on the right.
    EXPECT_EQ(ka::PackedPeaks(nanLeft.data(), 3, 2), 16384u | (24576u << 16));
    const std::vector<float> infRight = {0.5f, 0.f, 0.25f, -kInf, 0.f, 0.f};
    // Negative infinity is the right peak, so the right half packs as 0 while the left keeps 0.5.
    EXPECT_EQ(ka::PackedPeaks(infRight.data(), 3, 2), 16384u);
}

} // namespace
