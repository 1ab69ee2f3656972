#include "audio/output_stage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace ka {

namespace {
// Peaks are held just under full scale, with room for the dither.
constexpr float kCeiling = 0.998f;

// lrint() in the default rounding mode (to nearest, ties to even), without a
// library call per sample.
inline int RoundToInt(float v) {
#ifdef __SSE__
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return int(std::lrint(v));
#endif
}

inline uint32_t XorShift(uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// The generator is linear over bits: eight steps of a state are the XOR of
// eight steps of each of its bytes, looked up.
struct DitherJump {
    static constexpr size_t kSteps = 8;
    uint32_t table[4][256];
    DitherJump() {
        for (int b = 0; b < 4; ++b)
            for (uint32_t v = 0; v < 256; ++v) {
                uint32_t s = v << (8 * b);
                for (size_t k = 0; k < kSteps; ++k)
                    s = XorShift(s);
                table[b][v] = s;
            }
    }
    uint32_t operator()(uint32_t s) const {
        return table[0][s & 0xFF] ^ table[1][(s >> 8) & 0xFF] ^ table[2][(s >> 16) & 0xFF] ^
               table[3][s >> 24];
    }
    static const DitherJump& instance() {
        static const DitherJump jump;
        return jump;
    }
};

// Every sample within the ceiling (none above it, infinite or NaN).
bool WithinCeiling(const float* x, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 ceiling = _mm_set1_ps(kCeiling);
    __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= n; i += 4)
        ok = _mm_and_ps(ok, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(x + i), signless), ceiling));
    if (_mm_movemask_ps(ok) != 0xF)
        return false;
#endif
    for (; i < n; ++i)
        if (!(std::fabs(x[i]) <= kCeiling))
            return false;
    return true;
}

// Every sample, times 32768, a whole number (as nearbyint() sees it).
bool AllWhole(const float* x, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(32768.f);
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 wholeAnyway = _mm_set1_ps(8388608.f); // 2^23: no fraction left
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(x + i), scale);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(x + i + 4), scale);
        const __m128 wa = _mm_or_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(a)), a),
                                    _mm_cmpge_ps(_mm_and_ps(a, signless), wholeAnyway));
        const __m128 wb = _mm_or_ps(_mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(b)), b),
                                    _mm_cmpge_ps(_mm_and_ps(b, signless), wholeAnyway));
        if (_mm_movemask_ps(_mm_and_ps(wa, wb)) != 0xF)
            return false;
    }
#endif
    for (; i < n; ++i) {
        const float v = x[i] * 32768.f;
        if (v != std::nearbyint(v))
            return false;
    }
    return true;
}
} // namespace

OutputStage::OutputStage(uint32_t maxFrames)
    : gain_(maxFrames, 1.f), ditherStates_(maxFrames * 4, 0u) {}

void OutputStage::process(float* mix, int16_t* out, uint32_t frames, uint32_t deviceRate) {
    const size_t n = size_t(frames) * 2;
    const float rate = float(std::max<uint32_t>(deviceRate, 8000));
    // Limiter: the gain each frame needs, reached 2 ms ahead of the peak
    // within the block and released over 100 ms.
    const bool over = limiterGain_ < 1.f || !WithinCeiling(mix, n);
    if (over) {
        const float attack = 1.f / (0.002f * rate);
        const float release = 1.f / (0.1f * rate);
        for (uint32_t i = 0; i < frames; ++i) {
            const float peak = std::max(std::fabs(mix[2 * i]), std::fabs(mix[2 * i + 1]));
            gain_[i] = std::isfinite(peak) ? (peak > kCeiling ? kCeiling / peak : 1.f) : 0.f;
        }
        for (uint32_t i = frames; i-- > 1;)
            gain_[i - 1] = std::min(gain_[i - 1], gain_[i] + attack);
        for (uint32_t i = 0; i < frames; ++i) {
            limiterGain_ = std::min(gain_[i], limiterGain_ + release);
            gain_[i] = limiterGain_;
        }
        // The block is not read again: the gain goes in place.
        for (size_t i = 0; i < n; ++i)
            mix[i] *= gain_[i / 2];
    }
    // Whole 16-bit values need no dither.
    const bool dither = !AllWhole(mix, n);
    if (dither)
        ditherStates(n);
    const uint32_t* st = ditherStates_.data();
    auto draw = [st](size_t sample) {
        constexpr float kUnit = 1.f / 16777216.f;
        return float(st[2 * sample] >> 8) * kUnit - float(st[2 * sample + 1] >> 8) * kUnit;
    };
    size_t i = 0;
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(32768.f);
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 low = _mm_set1_ps(-32768.f), high = _mm_set1_ps(32767.f);
    const __m128 unit = _mm_set1_ps(1.f / 16777216.f);
    auto convert = [&](size_t at) {
        __m128 v = _mm_loadu_ps(mix + at);
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, signless), largest);
        v = _mm_and_ps(_mm_mul_ps(v, scale), finite);
        if (dither) {
            // Four samples' draws: states 2i (added) and 2i+1 (taken off).
            const auto* p = reinterpret_cast<const __m128i*>(st + 2 * at);
            const __m128 a =
                _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_loadu_si128(p), 8)), unit);
            const __m128 b =
                _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(_mm_loadu_si128(p + 1), 8)), unit);
            v = _mm_add_ps(v, _mm_sub_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                                         _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
        }
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, low), high));
    };
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(convert(i), convert(i + 4)));
#endif
    for (; i < n; ++i) {
        float v = mix[i];
        v = std::isfinite(v) ? v * 32768.f : 0.f;
        if (dither)
            v += draw(i);
        out[i] = int16_t(RoundToInt(std::clamp(v, -32768.f, 32767.f)));
    }
}

// Triangular dither of one step per sample: the difference of two uniform
// draws of a xorshift generator (the first draw minus the second), in the
// generator's order. Its steps are a serial chain; here each state is made
// from the one eight before (a jump of eight steps by tables), so eight
// chains run side by side.
void OutputStage::ditherStates(size_t samples) {
    const DitherJump& jump = DitherJump::instance();
    const size_t m = samples * 2;
    uint32_t* st = ditherStates_.data();
    uint32_t s = ditherState_;
    size_t j = 0;
    for (; j < std::min<size_t>(DitherJump::kSteps, m); ++j)
        st[j] = s = XorShift(s);
    for (; j < m; ++j)
        st[j] = jump(st[j - DitherJump::kSteps]);
    ditherState_ = st[m - 1];
}

} // namespace ka
