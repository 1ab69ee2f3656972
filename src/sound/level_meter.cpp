/*
 * Each meter drops by kFallPerTick per tick, never below 0, and jumps at once to any higher level
 * capped at kMax. An error word reads as silence.
 */
#include "sound/level_meter.h"

#include <algorithm>

namespace ks {

namespace {
int Follow(int accumulator, int level) {
    accumulator = std::max(0, accumulator - TLevelMeter::kFallPerTick);
    return std::max(accumulator, std::min(level, TLevelMeter::kMax));
}
} // namespace

void TLevelMeter::tick(uint32_t level) {
    const bool failed = level == 0xFFFFFFFFu;
    m_left = Follow(m_left, failed ? 0 : static_cast<int>(level & 0xFFFF));
    m_right = Follow(m_right, failed ? 0 : static_cast<int>(level >> 16));
}

} // namespace ks
