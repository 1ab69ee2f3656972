// Small numeric helpers shared by the built-in effects.
#pragma once

#include <cmath>
#include <cstdint>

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
