/*
 * Reads and writes the waveform block's frames and reads spectrum bins, giving silence or 0 past
 * the end.
 */
#include "vis/vis_blocks.h"

#include <cmath>
#include <cstring>

int16_t TWaveformBlock::Sample(size_t frame, int half) const {
    if (frame >= kFrames)
        return 0;
    int16_t v;
    // For frame 3's right half the offset is 3*4 + 2 = 14; memcpy reads the two bytes without an
    // aliased cast.
    std::memcpy(&v, bytes.data() + frame * 4 + size_t(half) * 2, sizeof v);
    return v;
}

void TWaveformBlock::SetFrame(size_t frame, int16_t left, int16_t right) {
    if (frame >= kFrames)
        return;
    std::memcpy(bytes.data() + frame * 4, &left, 2);
    std::memcpy(bytes.data() + frame * 4 + 2, &right, 2);
}

float TSpectrumBlock::Magnitude(size_t bin) const {
    if (bin >= kBins)
        return 0.0f;
    const float v = std::fabs(bins[bin]);
    return std::isfinite(v) ? v : 0.0f;
}
