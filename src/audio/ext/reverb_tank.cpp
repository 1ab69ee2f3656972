// Every variant does, lane by lane, the scalar code's operations in its order
// (no fused multiply-add), so all give the same output to the bit.
#include "audio/ext/reverb_tank.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KA_TANK_X86 1
#endif

namespace ka::dsp::tank {
namespace {

// Four combs side by side: each comb's damping filter is a serial chain, and
// four independent chains keep the CPU busy. With SSE the four run in the
// lanes of one register.
void combGroup(Combs& c, int first, float damp, const float* input, float* out, uint32_t n) {
    const float undamp = 1.0f - damp;
    float* buf[4];
    uint32_t pos[4], len[4];
    alignas(16) float filter[4];
    alignas(16) float feedback[4];
    for (int k = 0; k < 4; ++k) {
        buf[k] = c.buf[first + k];
        pos[k] = c.pos[first + k];
        len[k] = c.len[first + k];
        filter[k] = c.filter[first + k];
        feedback[k] = c.feedback[first + k];
    }
#ifdef __SSE2__
    const __m128 vDamp = _mm_set1_ps(damp);
    const __m128 vUndamp = _mm_set1_ps(undamp);
    const __m128 vFeedback = _mm_load_ps(feedback);
    __m128 vFilter = _mm_load_ps(filter);
    for (uint32_t i = 0; i < n;) {
        // A stretch in which no line wraps.
        uint32_t run = n - i;
        for (int k = 0; k < 4; ++k)
            run = std::min(run, len[k] - pos[k]);
        float* b0 = buf[0] + pos[0];
        float* b1 = buf[1] + pos[1];
        float* b2 = buf[2] + pos[2];
        float* b3 = buf[3] + pos[3];
        uint32_t j = 0;
        // Four frames at a time: each line's four samples in one load,
        // turned so that a register holds one frame of the four combs.
        // Every slot is read before it is written, as frame by frame.
        for (; j + 4 <= run; j += 4) {
            __m128 r0 = _mm_loadu_ps(b0 + j), r1 = _mm_loadu_ps(b1 + j);
            __m128 r2 = _mm_loadu_ps(b2 + j), r3 = _mm_loadu_ps(b3 + j);
            // The sum over the combs in the scalar order, four frames wide.
            const __m128 acc =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), r0), r1), r2), r3);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            const float* in = input + i + j;
            vFilter = _mm_add_ps(_mm_mul_ps(r0, vUndamp), _mm_mul_ps(vFilter, vDamp));
            __m128 w0 = _mm_add_ps(_mm_set1_ps(in[0]), _mm_mul_ps(vFilter, vFeedback));
            vFilter = _mm_add_ps(_mm_mul_ps(r1, vUndamp), _mm_mul_ps(vFilter, vDamp));
            __m128 w1 = _mm_add_ps(_mm_set1_ps(in[1]), _mm_mul_ps(vFilter, vFeedback));
            vFilter = _mm_add_ps(_mm_mul_ps(r2, vUndamp), _mm_mul_ps(vFilter, vDamp));
            __m128 w2 = _mm_add_ps(_mm_set1_ps(in[2]), _mm_mul_ps(vFilter, vFeedback));
            vFilter = _mm_add_ps(_mm_mul_ps(r3, vUndamp), _mm_mul_ps(vFilter, vDamp));
            __m128 w3 = _mm_add_ps(_mm_set1_ps(in[3]), _mm_mul_ps(vFilter, vFeedback));
            _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
            _mm_storeu_ps(b0 + j, w0);
            _mm_storeu_ps(b1 + j, w1);
            _mm_storeu_ps(b2 + j, w2);
            _mm_storeu_ps(b3 + j, w3);
            float* o = out + i + j;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), acc));
        }
        for (; j < run; ++j) {
            const float y0 = b0[j], y1 = b1[j], y2 = b2[j], y3 = b3[j];
            const __m128 y = _mm_setr_ps(y0, y1, y2, y3);
            vFilter = _mm_add_ps(_mm_mul_ps(y, vUndamp), _mm_mul_ps(vFilter, vDamp));
            alignas(16) float w[4];
            _mm_store_ps(w, _mm_add_ps(_mm_set1_ps(input[i + j]), _mm_mul_ps(vFilter, vFeedback)));
            b0[j] = w[0];
            b1[j] = w[1];
            b2[j] = w[2];
            b3[j] = w[3];
            float acc = 0;
            acc += y0;
            acc += y1;
            acc += y2;
            acc += y3;
            out[i + j] += acc;
        }
        for (int k = 0; k < 4; ++k) {
            pos[k] += run;
            if (pos[k] == len[k])
                pos[k] = 0;
        }
        i += run;
    }
    _mm_store_ps(filter, vFilter);
#else
    for (uint32_t i = 0; i < n; ++i) {
        float acc = 0;
        for (int k = 0; k < 4; ++k) {
            const float y = buf[k][pos[k]];
            filter[k] = y * undamp + filter[k] * damp;
            buf[k][pos[k]] = input[i] + filter[k] * feedback[k];
            pos[k] = pos[k] + 1 == len[k] ? 0 : pos[k] + 1;
            acc += y;
        }
        out[i] += acc;
    }
#endif
    for (int k = 0; k < 4; ++k) {
        c.pos[first + k] = pos[k];
        c.filter[first + k] = filter[k];
    }
}

void combsBaseline(Combs* sides, float damp, const float* input, float* const* out, uint32_t n) {
    for (int side = 0; side < 2; ++side)
        for (int first = 0; first < kCombs; first += 4)
            combGroup(sides[side], first, damp, input, out[side], n);
}

// Within a stretch where the line does not wrap, every frame reads and
// writes its own slot only (the line is longer than the stretch), so several
// frames go at once.
void allPassesBaseline(AllPasses* sides, float* const* io, uint32_t n) {
    for (int side = 0; side < 2; ++side) {
        AllPasses& ap = sides[side];
        for (int a = 0; a < kAllPasses; ++a) {
            float* buf = ap.buf[a];
            uint32_t pos = ap.pos[a];
            const uint32_t len = ap.len[a];
            for (uint32_t i = 0; i < n;) {
                const uint32_t run = std::min(n - i, len - pos);
                float* b = buf + pos;
                float* x = io[side] + i;
                uint32_t j = 0;
#ifdef __SSE2__
                const __m128 half = _mm_set1_ps(0.5f);
                for (; j + 4 <= run; j += 4) {
                    const __m128 buffered = _mm_loadu_ps(b + j);
                    const __m128 in = _mm_loadu_ps(x + j);
                    _mm_storeu_ps(b + j, _mm_add_ps(in, _mm_mul_ps(buffered, half)));
                    _mm_storeu_ps(x + j, _mm_sub_ps(buffered, in));
                }
#endif
                for (; j < run; ++j) {
                    const float buffered = b[j];
                    const float in = x[j];
                    b[j] = in + buffered * 0.5f;
                    x[j] = buffered - in;
                }
                pos += run;
                if (pos == len)
                    pos = 0;
                i += run;
            }
            ap.pos[a] = pos;
        }
    }
}

#ifdef KA_TANK_X86

#define KA_AVX2 __attribute__((target("avx2")))
#define KA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Turns four registers of [comb k, frames 0..3 | comb k+4, frames 0..3] into
// four of [combs 0..3, frame j | combs 4..7, frame j], and back: a 4x4
// transpose within each 128-bit half.
KA_AVX2_INLINE void transpose(__m256& a0, __m256& a1, __m256& a2, __m256& a3) {
    const __m256 t0 = _mm256_unpacklo_ps(a0, a1);
    const __m256 t1 = _mm256_unpacklo_ps(a2, a3);
    const __m256 t2 = _mm256_unpackhi_ps(a0, a1);
    const __m256 t3 = _mm256_unpackhi_ps(a2, a3);
    a0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    a1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    a2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    a3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Comb k's four samples from j in the low half, comb k + 4's in the high.
KA_AVX2_INLINE __m256 pair(float* const* b, int k, uint32_t j) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(b[k] + j)),
                                _mm_loadu_ps(b[k + 4] + j), 1);
}

// Four frames from j of one side's eight combs, lines read at b[k] + j (no
// wrap within). The lines' start pointers stay put through a stretch, so
// only j moves.
KA_AVX2_INLINE void combFour(float* const* b, uint32_t j, const float* in, float* o, __m256& filter,
                             __m256 feedback, __m256 damp, __m256 undamp) {
    __m256 f0 = pair(b, 0, j), f1 = pair(b, 1, j), f2 = pair(b, 2, j), f3 = pair(b, 3, j);
    // The sums over each group of four in the scalar order, four frames
    // wide: the first group's in the low half, the second's in the high.
    const __m256 sums = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_setzero_ps(), f0), f1), f2), f3);
    _mm_storeu_ps(o, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(o), _mm256_castps256_ps128(sums)),
                                _mm256_extractf128_ps(sums, 1)));

    transpose(f0, f1, f2, f3);
    filter = _mm256_add_ps(_mm256_mul_ps(f0, undamp), _mm256_mul_ps(filter, damp));
    __m256 w0 = _mm256_add_ps(_mm256_broadcast_ss(in + 0), _mm256_mul_ps(filter, feedback));
    filter = _mm256_add_ps(_mm256_mul_ps(f1, undamp), _mm256_mul_ps(filter, damp));
    __m256 w1 = _mm256_add_ps(_mm256_broadcast_ss(in + 1), _mm256_mul_ps(filter, feedback));
    filter = _mm256_add_ps(_mm256_mul_ps(f2, undamp), _mm256_mul_ps(filter, damp));
    __m256 w2 = _mm256_add_ps(_mm256_broadcast_ss(in + 2), _mm256_mul_ps(filter, feedback));
    filter = _mm256_add_ps(_mm256_mul_ps(f3, undamp), _mm256_mul_ps(filter, damp));
    __m256 w3 = _mm256_add_ps(_mm256_broadcast_ss(in + 3), _mm256_mul_ps(filter, feedback));
    transpose(w0, w1, w2, w3);
    _mm_storeu_ps(b[0] + j, _mm256_castps256_ps128(w0));
    _mm_storeu_ps(b[1] + j, _mm256_castps256_ps128(w1));
    _mm_storeu_ps(b[2] + j, _mm256_castps256_ps128(w2));
    _mm_storeu_ps(b[3] + j, _mm256_castps256_ps128(w3));
    _mm_storeu_ps(b[4] + j, _mm256_extractf128_ps(w0, 1));
    _mm_storeu_ps(b[5] + j, _mm256_extractf128_ps(w1, 1));
    _mm_storeu_ps(b[6] + j, _mm256_extractf128_ps(w2, 1));
    _mm_storeu_ps(b[7] + j, _mm256_extractf128_ps(w3, 1));
}

// One frame of one side's eight combs.
KA_AVX2_INLINE void combOne(float* const* b, uint32_t j, float in, float* o, __m256& filter,
                            __m256 feedback, __m256 damp, __m256 undamp) {
    alignas(32) float y[kCombs];
    for (int k = 0; k < kCombs; ++k)
        y[k] = b[k][j];
    filter = _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(y), undamp), _mm256_mul_ps(filter, damp));
    alignas(32) float w[kCombs];
    _mm256_store_ps(w, _mm256_add_ps(_mm256_set1_ps(in), _mm256_mul_ps(filter, feedback)));
    for (int k = 0; k < kCombs; ++k)
        b[k][j] = w[k];
    float low = 0;
    low += y[0];
    low += y[1];
    low += y[2];
    low += y[3];
    float high = 0;
    high += y[4];
    high += y[5];
    high += y[6];
    high += y[7];
    *o += low;
    *o += high;
}

// All eight combs of a side in one register, and both sides in the same
// loop: the damping filter is a serial chain, and two independent chains
// fill the time one of them waits on its own latency.
KA_AVX2 void combsAvx2(Combs* sides, float damp, const float* input, float* const* out,
                       uint32_t n) {
    const __m256 vDamp = _mm256_set1_ps(damp);
    const __m256 vUndamp = _mm256_set1_ps(1.0f - damp);
    const __m256 feedback0 = _mm256_loadu_ps(sides[0].feedback);
    const __m256 feedback1 = _mm256_loadu_ps(sides[1].feedback);
    __m256 filter0 = _mm256_loadu_ps(sides[0].filter);
    __m256 filter1 = _mm256_loadu_ps(sides[1].filter);
    float* const out0 = out[0];
    float* const out1 = out[1];
    for (uint32_t i = 0; i < n;) {
        // A stretch in which no line of either side wraps.
        uint32_t run = n - i;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < kCombs; ++k)
                run = std::min(run, sides[s].len[k] - sides[s].pos[k]);
        float* b0[kCombs];
        float* b1[kCombs];
        for (int k = 0; k < kCombs; ++k) {
            b0[k] = sides[0].buf[k] + sides[0].pos[k];
            b1[k] = sides[1].buf[k] + sides[1].pos[k];
        }
        const float* in = input + i;
        uint32_t j = 0;
        // Every slot is read before it is written, as frame by frame.
        for (; j + 4 <= run; j += 4) {
            combFour(b0, j, in + j, out0 + i + j, filter0, feedback0, vDamp, vUndamp);
            combFour(b1, j, in + j, out1 + i + j, filter1, feedback1, vDamp, vUndamp);
        }
        for (; j < run; ++j) {
            combOne(b0, j, in[j], out0 + i + j, filter0, feedback0, vDamp, vUndamp);
            combOne(b1, j, in[j], out1 + i + j, filter1, feedback1, vDamp, vUndamp);
        }
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < kCombs; ++k) {
                uint32_t& pos = sides[s].pos[k];
                pos += run;
                if (pos == sides[s].len[k])
                    pos = 0;
            }
        i += run;
    }
    _mm256_storeu_ps(sides[0].filter, filter0);
    _mm256_storeu_ps(sides[1].filter, filter1);
}

KA_AVX2 void allPassesAvx2(AllPasses* sides, float* const* io, uint32_t n) {
    const __m256 half = _mm256_set1_ps(0.5f);
    for (int side = 0; side < 2; ++side) {
        AllPasses& ap = sides[side];
        for (int a = 0; a < kAllPasses; ++a) {
            float* buf = ap.buf[a];
            uint32_t pos = ap.pos[a];
            const uint32_t len = ap.len[a];
            for (uint32_t i = 0; i < n;) {
                const uint32_t run = std::min(n - i, len - pos);
                float* b = buf + pos;
                float* x = io[side] + i;
                uint32_t j = 0;
                for (; j + 8 <= run; j += 8) {
                    const __m256 buffered = _mm256_loadu_ps(b + j);
                    const __m256 in = _mm256_loadu_ps(x + j);
                    _mm256_storeu_ps(b + j, _mm256_add_ps(in, _mm256_mul_ps(buffered, half)));
                    _mm256_storeu_ps(x + j, _mm256_sub_ps(buffered, in));
                }
                for (; j < run; ++j) {
                    const float buffered = b[j];
                    const float in = x[j];
                    b[j] = in + buffered * 0.5f;
                    x[j] = buffered - in;
                }
                pos += run;
                if (pos == len)
                    pos = 0;
                i += run;
            }
            ap.pos[a] = pos;
        }
    }
}

#endif

} // namespace

Kernels baseline() {
    return {combsBaseline, allPassesBaseline};
}

bool haveAvx2() {
#ifdef KA_TANK_X86
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

Kernels avx2() {
#ifdef KA_TANK_X86
    return {combsAvx2, allPassesAvx2};
#else
    return baseline();
#endif
}

const Kernels& best() {
    static const Kernels kernels = haveAvx2() ? avx2() : baseline();
    return kernels;
}

} // namespace ka::dsp::tank
