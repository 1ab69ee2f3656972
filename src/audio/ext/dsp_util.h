// Small numeric helpers shared by the built-in effects.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka::dsp {

constexpr uint32_t kMaxChannels = 16; // channels past this pass through untouched

inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
inline double gainToDb(double g) {
    return 20.0 * std::log10(g > 1e-12 ? g : 1e-12);
}

// Feedback state that decays toward zero would otherwise crawl through the
// denormal range and cost a hundred times the normal speed.
inline float flushTiny(float v) {
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}
inline double flushTiny(double v) {
    return std::fabs(v) < 1e-30 ? 0.0 : v;
}

// Non-finite input (a broken decoder, a bad plug-in before us) must not poison
// feedback state forever.
inline float sanitize(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Sanitizes n samples in place and returns the largest magnitude among them
// (0 when none is larger). The largest of a set is the same in any order, so
// four lanes at a time give the sequential loop's result exactly.
inline float sanitizeAndPeak(float* s, size_t n) {
    size_t i = 0;
    float peak = 0;
#ifdef __SSE2__
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    __m128 top = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(s + i);
        const __m128 magnitude = _mm_and_ps(v, signless);
        const __m128 finite = _mm_cmple_ps(magnitude, largest); // false for NaN and infinities
        _mm_storeu_ps(s + i, _mm_and_ps(v, finite));
        top = _mm_max_ps(top, _mm_and_ps(magnitude, finite));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, top);
    for (float lane : lanes)
        peak = peak < lane ? lane : peak;
#endif
    for (; i < n; ++i) {
        s[i] = sanitize(s[i]);
        const float m = std::fabs(s[i]);
        peak = peak < m ? m : peak;
    }
    return peak;
}

// Channel selector of the BFX effects: -1 every channel, otherwise a bit mask
// (bit n selects channel n).
inline bool channelSelected(int selector, uint32_t ch) {
    if (selector == -1)
        return true;
    if (ch >= 31)
        return false;
    return (static_cast<uint32_t>(selector) >> ch) & 1u;
}

} // namespace ka::dsp
