#include "audio/output_stage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

// The generator is linear over bits: many steps of a state are the XOR of
// as many steps of each of its bytes, looked up.
struct DitherJump {
    // From a chain's end to its start in the next chunk: past the
    // other chains' runs.
    static constexpr size_t kSteps = (OutputStage::kLanes - 1) * 2 * OutputStage::kRun;
    uint32_t table[4][256];
    DitherJump() {
        uint32_t bit[32];
        for (int b = 0; b < 32; ++b) {
            uint32_t s = 1u << b;
            for (size_t k = 0; k < kSteps; ++k)
                s = XorShift(s);
            bit[b] = s;
        }
        for (int b = 0; b < 4; ++b)
            for (uint32_t v = 0; v < 256; ++v) {
                uint32_t s = 0;
                for (int k = 0; k < 8; ++k)
                    if ((v >> k) & 1u)
                        s ^= bit[8 * b + k];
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

constexpr size_t kLanes = OutputStage::kLanes;
constexpr size_t kRun = OutputStage::kRun;
constexpr float kUnit = 1.f / 16777216.f;

// One chunk's dither: chain i gives samples i * kRun onwards, two states a
// sample, the first draw minus the second. The chains step side by side in
// vector lanes, several vectors at once (each is a serial chain of shifts);
// each 8 (4) samples x 8 (4) chains are transposed into sample order.
#if defined(__x86_64__) && defined(__SSE2__)
#define KESTRUNE_X86 1

inline __m128i XorShift4(__m128i s) {
    s = _mm_xor_si128(s, _mm_slli_epi32(s, 13));
    s = _mm_xor_si128(s, _mm_srli_epi32(s, 17));
    return _mm_xor_si128(s, _mm_slli_epi32(s, 5));
}

// float(a >> 8) * unit - float(b >> 8) * unit, to the bit: both products
// are exact (24-bit whole numbers times a power of two) and so is their
// difference, a whole number below 2^24 in magnitude, times the unit; an
// exact zero is +0 either way.
inline __m128 Draw4(__m128i a, __m128i b, __m128 unit) {
    const __m128i whole = _mm_sub_epi32(_mm_srli_epi32(a, 8), _mm_srli_epi32(b, 8));
    return _mm_mul_ps(_mm_cvtepi32_ps(whole), unit);
}

void DitherChunkSse2(uint32_t* lanes, float* to) {
    constexpr size_t kVectors = kLanes / 4;
    const __m128 unit = _mm_set1_ps(kUnit);
    __m128i s[kVectors];
    for (size_t g = 0; g < kVectors; ++g)
        s[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4 * g));
    for (size_t t = 0; t < kRun; t += 4) {
        __m128 d[kVectors][4];
        for (int u = 0; u < 4; ++u)
            for (size_t g = 0; g < kVectors; ++g) {
                const __m128i a = XorShift4(s[g]);
                s[g] = XorShift4(a);
                d[g][u] = Draw4(a, s[g], unit);
            }
        for (size_t g = 0; g < kVectors; ++g) {
            _MM_TRANSPOSE4_PS(d[g][0], d[g][1], d[g][2], d[g][3]);
            for (size_t i = 0; i < 4; ++i)
                _mm_storeu_ps(to + (4 * g + i) * kRun + t, d[g][i]);
        }
    }
    for (size_t g = 0; g < kVectors; ++g)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4 * g), s[g]);
}

__attribute__((target("avx2"))) inline __m256i XorShift8(__m256i s) {
    s = _mm256_xor_si256(s, _mm256_slli_epi32(s, 13));
    s = _mm256_xor_si256(s, _mm256_srli_epi32(s, 17));
    return _mm256_xor_si256(s, _mm256_slli_epi32(s, 5));
}

// As Draw4.
__attribute__((target("avx2"))) inline __m256 Draw8(__m256i a, __m256i b, __m256 unit) {
    const __m256i whole = _mm256_sub_epi32(_mm256_srli_epi32(a, 8), _mm256_srli_epi32(b, 8));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(whole), unit);
}

// Row i of the result: element i of each of d[0..7].
__attribute__((target("avx2"))) inline void Transpose8(__m256* d) {
    __m256 p[8], q[8];
    for (int u = 0; u < 8; u += 2) {
        p[u] = _mm256_unpacklo_ps(d[u], d[u + 1]);
        p[u + 1] = _mm256_unpackhi_ps(d[u], d[u + 1]);
    }
    for (int u = 0; u < 8; u += 4) {
        q[u] = _mm256_shuffle_ps(p[u], p[u + 2], _MM_SHUFFLE(1, 0, 1, 0));
        q[u + 1] = _mm256_shuffle_ps(p[u], p[u + 2], _MM_SHUFFLE(3, 2, 3, 2));
        q[u + 2] = _mm256_shuffle_ps(p[u + 1], p[u + 3], _MM_SHUFFLE(1, 0, 1, 0));
        q[u + 3] = _mm256_shuffle_ps(p[u + 1], p[u + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        d[i] = _mm256_permute2f128_ps(q[i], q[i + 4], 0x20);
        d[i + 4] = _mm256_permute2f128_ps(q[i], q[i + 4], 0x31);
    }
}

__attribute__((target("avx2"))) void DitherChunkAvx2(uint32_t* lanes, float* to) {
    constexpr size_t kVectors = kLanes / 8;
    const __m256 unit = _mm256_set1_ps(kUnit);
    __m256i s[kVectors];
    for (size_t g = 0; g < kVectors; ++g)
        s[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * g));
    for (size_t t = 0; t < kRun; t += 8) {
        __m256 d[kVectors][8];
        for (int u = 0; u < 8; ++u)
            for (size_t g = 0; g < kVectors; ++g) {
                const __m256i a = XorShift8(s[g]);
                s[g] = XorShift8(a);
                d[g][u] = Draw8(a, s[g], unit);
            }
        for (size_t g = 0; g < kVectors; ++g) {
            Transpose8(d[g]);
            for (size_t i = 0; i < 8; ++i)
                _mm256_storeu_ps(to + (8 * g + i) * kRun + t, d[g][i]);
        }
    }
    for (size_t g = 0; g < kVectors; ++g)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8 * g), s[g]);
}
#else
void DitherChunkPlain(uint32_t* lanes, float* to) {
    for (size_t i = 0; i < kLanes; ++i) {
        uint32_t s = lanes[i];
        for (size_t t = 0; t < kRun; ++t) {
            const uint32_t a = XorShift(s);
            s = XorShift(a);
            to[i * kRun + t] = float(a >> 8) * kUnit - float(s >> 8) * kUnit;
        }
        lanes[i] = s;
    }
}
#endif

#ifdef KESTRUNE_X86
// The AVX2 forms of the checks and the conversion below, eight samples a
// step, the same operations on each sample; they leave the last n % 8
// (n % 16) samples to them.
__attribute__((target("avx2"))) bool WithinCeilingAvx2(const float* x, size_t n) {
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 ceiling = _mm256_set1_ps(kCeiling);
    __m256 ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (size_t i = 0; i + 8 <= n; i += 8)
        ok = _mm256_and_ps(ok, _mm256_cmp_ps(_mm256_and_ps(_mm256_loadu_ps(x + i), signless),
                                             ceiling, _CMP_LE_OQ));
    return _mm256_movemask_ps(ok) == 0xFF;
}

__attribute__((target("avx2"))) bool AllWholeAvx2(const float* x, size_t n) {
    const __m256 scale = _mm256_set1_ps(32768.f);
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 wholeAnyway = _mm256_set1_ps(8388608.f); // 2^23: no fraction left
    for (size_t i = 0; i + 16 <= n; i += 16) {
        const __m256 a = _mm256_mul_ps(_mm256_loadu_ps(x + i), scale);
        const __m256 b = _mm256_mul_ps(_mm256_loadu_ps(x + i + 8), scale);
        const __m256 wa =
            _mm256_or_ps(_mm256_cmp_ps(_mm256_cvtepi32_ps(_mm256_cvtps_epi32(a)), a, _CMP_EQ_OQ),
                         _mm256_cmp_ps(_mm256_and_ps(a, signless), wholeAnyway, _CMP_GE_OQ));
        const __m256 wb =
            _mm256_or_ps(_mm256_cmp_ps(_mm256_cvtepi32_ps(_mm256_cvtps_epi32(b)), b, _CMP_EQ_OQ),
                         _mm256_cmp_ps(_mm256_and_ps(b, signless), wholeAnyway, _CMP_GE_OQ));
        if (_mm256_movemask_ps(_mm256_and_ps(wa, wb)) != 0xFF)
            return false;
    }
    return true;
}

// Returns the samples converted.
__attribute__((target("avx2"))) size_t ConvertAvx2(const float* mix, const float* dither,
                                                   int16_t* out, size_t n) {
    const __m256 scale = _mm256_set1_ps(32768.f);
    const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 low = _mm256_set1_ps(-32768.f), high = _mm256_set1_ps(32767.f);
    auto convert = [&](size_t at) __attribute__((target("avx2"))) {
        __m256 v = _mm256_loadu_ps(mix + at);
        const __m256 finite = _mm256_cmp_ps(_mm256_and_ps(v, signless), largest, _CMP_LE_OQ);
        v = _mm256_and_ps(_mm256_mul_ps(v, scale), finite);
        if (dither != nullptr)
            v = _mm256_add_ps(v, _mm256_loadu_ps(dither + at));
        return _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(v, low), high));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // packs works within 128-bit halves: put the quarters back in order.
        const __m256i packed = _mm256_packs_epi32(convert(i), convert(i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}
#endif

// Every sample within the ceiling (none above it, infinite or NaN).
bool WithinCeiling(const float* x, size_t n, bool avx2) {
    size_t i = 0;
#ifdef KESTRUNE_X86
    if (avx2) {
        i = n - n % 8;
        if (!WithinCeilingAvx2(x, i))
            return false;
    }
#else
    (void)avx2;
#endif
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
bool AllWhole(const float* x, size_t n, bool avx2) {
    size_t i = 0;
#ifdef KESTRUNE_X86
    if (avx2) {
        i = n - n % 16;
        if (!AllWholeAvx2(x, i))
            return false;
    }
#else
    (void)avx2;
#endif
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

OutputStage::OutputStage(uint32_t maxFrames, Path path)
    : gain_(maxFrames, 1.f), dither_(size_t(maxFrames) * 2), spare_(kChunk) {
#ifdef KESTRUNE_X86
    avx2_ = path == Path::Best && __builtin_cpu_supports("avx2");
#else
    (void)path;
#endif
    // Chain i starts 2 * kRun * i steps after the seed.
    uint32_t s = 1u;
    for (size_t i = 0; i < kLanes; ++i) {
        lanes_[i] = s;
        for (size_t k = 0; k < 2 * kRun; ++k)
            s = XorShift(s);
    }
}

void OutputStage::process(float* mix, int16_t* out, uint32_t frames, uint32_t deviceRate) {
    const size_t n = size_t(frames) * 2;
    const float rate = float(std::max<uint32_t>(deviceRate, 8000));
    // Limiter: the gain each frame needs, reached 2 ms ahead of the peak
    // within the block and released over 100 ms.
    const bool over = limiterGain_ < 1.f || !WithinCeiling(mix, n, avx2_);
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
    const bool dither = !AllWhole(mix, n, avx2_);
    if (dither)
        fillDither(dither_.data(), n);
    const float* d = dither_.data();
    size_t i = 0;
#ifdef KESTRUNE_X86
    if (avx2_)
        i = ConvertAvx2(mix, dither ? d : nullptr, out, n);
#endif
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(32768.f);
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 low = _mm_set1_ps(-32768.f), high = _mm_set1_ps(32767.f);
    auto convert = [&](size_t at) {
        __m128 v = _mm_loadu_ps(mix + at);
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, signless), largest);
        v = _mm_and_ps(_mm_mul_ps(v, scale), finite);
        if (dither)
            v = _mm_add_ps(v, _mm_loadu_ps(d + at));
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
            v += d[i];
        out[i] = int16_t(RoundToInt(std::clamp(v, -32768.f, 32767.f)));
    }
}

// Triangular dither of one step per sample: the difference of two uniform
// draws of a xorshift generator (the first draw minus the second), in the
// generator's order. Its steps are a serial chain, so the sequence is made
// a chunk at a time by chains that each start further on (a jump by tables)
// and run side by side; a block takes what it needs and leaves the rest of
// its last chunk to the next one.
void OutputStage::fillDither(float* to, size_t samples) {
    const size_t kept = std::min(samples, kChunk - spareAt_);
    std::copy_n(spare_.data() + spareAt_, kept, to);
    spareAt_ += kept;
    size_t done = kept;
    for (; samples - done >= kChunk; done += kChunk)
        nextChunk(to + done);
    if (done < samples) {
        nextChunk(spare_.data());
        spareAt_ = samples - done;
        std::copy_n(spare_.data(), spareAt_, to + done);
    }
}

void OutputStage::nextChunk(float* to) {
#ifdef KESTRUNE_X86
    if (avx2_)
        DitherChunkAvx2(lanes_, to);
    else
        DitherChunkSse2(lanes_, to);
#else
    DitherChunkPlain(lanes_, to);
#endif
    const DitherJump& jump = DitherJump::instance();
    for (uint32_t& s : lanes_)
        s = jump(s);
}

} // namespace ka
