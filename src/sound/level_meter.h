// Peak meters that rise at once and fall by a fixed step per tick.
#pragma once

#include <cstdint>

namespace ks {

class TLevelMeter {
public:
    static constexpr int kFallPerTick = 2000;
    static constexpr int kMax = 32768;

    // level: left in the low 16 bits, right in the high 16 bits (0xFFFFFFFF = error, ignored).
    void tick(uint32_t level);
    void reset() { m_left = m_right = 0; }
    int left() const { return m_left; }
    int right() const { return m_right; }

private:
    int m_left = 0;
    int m_right = 0;
};

} // namespace ks
