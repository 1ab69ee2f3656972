// FFT magnitudes of a block of 16-bit frames (FFTW, single precision).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ka {

// n frames of interleaved samples; flags is the DATA_FFT* word. Writes n/2
// magnitudes (per channel, interleaved, with DATA_FFT_INDIVIDUAL) and returns
// the byte count written.
int32_t ComputeFft(const int16_t* frames, int chans, size_t n, uint32_t flags, float* out);

} // namespace ka
