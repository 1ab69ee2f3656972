// The 16-bit and level views the data calls give of float samples, a block
// at a time: the visuals and level meters ask for them on every frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ka {

// Each sample times 32768, clamped to 16 bits and rounded to the nearest
// (ties to even); infinities and NaN give 0.
void ToInt16(const float* in, int16_t* out, size_t count);

// The largest magnitude of the even (left) and the odd (right) samples of
// `frames` interleaved frames of `chans` channels (a mono frame counts for
// both); NaN is passed over. Returned as the level call packs them: each
// 0..32768, left in the low 16 bits.
uint32_t PackedPeaks(const float* in, size_t frames, size_t chans);

} // namespace ka
