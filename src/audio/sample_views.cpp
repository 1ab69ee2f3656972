#include "audio/sample_views.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka {

namespace {
int16_t ToInt16(float v) {
    if (!std::isfinite(v))
        return 0;
    return int16_t(std::lrint(std::clamp(v * 32768.f, -32768.f, 32767.f)));
}

uint32_t ScalePeak(float v) {
    return std::isfinite(v) ? uint32_t(std::lrint(std::min(v, 1.f) * 32768.f)) : 0u;
}
} // namespace

void ToInt16(const float* in, int16_t* out, size_t count) {
    size_t i = 0;
#ifdef __SSE2__
    // The scalar steps, eight samples at a time: the conversion rounds in
    // the default mode (to nearest, ties to even), as lrint() does.
    const __m128 scale = _mm_set1_ps(32768.f);
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    const __m128 low = _mm_set1_ps(-32768.f), high = _mm_set1_ps(32767.f);
    auto convert = [&](const float* p) {
        const __m128 v = _mm_loadu_ps(p);
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, signless), largest);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, scale), low), high);
        return _mm_cvtps_epi32(_mm_and_ps(clamped, finite));
    };
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
#endif
    for (; i < count; ++i)
        out[i] = ToInt16(in[i]);
}

uint32_t PackedPeaks(const float* in, size_t frames, size_t chans) {
    float left = 0, right = 0;
    size_t f = 0;
#ifdef __SSE2__
    if (chans == 2) {
        // Lanes 0 and 2 follow the left channel, 1 and 3 the right. maxps
        // keeps its second operand when either is NaN: the peak so far.
        const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 peak = _mm_setzero_ps();
        for (; f + 2 <= frames; f += 2)
            peak = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(in + 2 * f), signless), peak);
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, peak);
        left = std::max(lanes[0], lanes[2]);
        right = std::max(lanes[1], lanes[3]);
    }
#endif
    for (; f < frames; ++f) {
        for (size_t c = 0; c < chans; ++c) {
            const float v = std::fabs(in[f * chans + c]);
            if (chans == 1 || (c & 1) == 0)
                left = std::max(left, v);
            if (chans == 1 || (c & 1) == 1)
                right = std::max(right, v);
        }
    }
    return ScalePeak(left) | (ScalePeak(right) << 16);
}

} // namespace ka
