// The reverb tank's inner loops (damped combs, all-passes), apart from the
// effect so that each instruction-set variant can be checked on its own.
#pragma once

#include <cstdint>

namespace ka::dsp::tank {

constexpr int kCombs = 8;
constexpr int kAllPasses = 4;

// One side's parallel combs as the loops see them. A line's slot `pos` holds
// the sample `len` frames old, the oldest; it is read, then overwritten.
struct Combs {
    float* buf[kCombs];
    uint32_t pos[kCombs];
    uint32_t len[kCombs];
    float filter[kCombs]; // damping low-pass memory
    float feedback[kCombs];
};

// One side's all-passes, run in series (index 0 first).
struct AllPasses {
    float* buf[kAllPasses];
    uint32_t pos[kAllPasses];
    uint32_t len[kAllPasses];
};

// Per side s and frame i, comb k reads y = buf[k][pos[k]], then
//   filter[k] = y * (1 - damp) + filter[k] * damp
//   buf[k][pos[k]] = input[i] + filter[k] * feedback[k]
// and out[s][i] += y0 + y1 + y2 + y3 (summed from 0 in that order), then
// out[s][i] += y4 + y5 + y6 + y7 likewise. Positions advance and wrap at len.
using CombsFn = void (*)(Combs* sides, float damp, const float* input, float* const* out,
                         uint32_t n);
// Per side, each all-pass in turn over all n frames:
//   buf[pos] = x + buffered * 0.5; x = buffered - x.
using AllPassesFn = void (*)(AllPasses* sides, float* const* io, uint32_t n);

struct Kernels {
    CombsFn combs;
    AllPassesFn allPasses;
};

// Every variant gives the same result to the bit. `baseline` runs anywhere
// (SSE2 on x86-64); `avx2` only where the processor has AVX2.
Kernels baseline();
bool haveAvx2();
Kernels avx2();
// The best the processor runs, chosen once.
const Kernels& best();

} // namespace ka::dsp::tank
