#include "engine/sound_math.h"

#include <algorithm>
#include <cmath>

int RoundHalfEven(double value) {
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    return int(r);
}

TSampleRateRange SampleRateRangeFor(int rate) {
    TSampleRateRange r;
    if (rate == 0)
        return r;
    r.maximum = RoundHalfEven(1.3 * rate);
    if (r.maximum <= 0)
        r.maximum = 2;
    r.minimum = std::max(0, RoundHalfEven(0.7 * rate));
    r.step = std::max(1, RoundHalfEven(0.01 * rate));
    r.reference = std::max(rate, 1);
    r.enabled = true;
    return r;
}

float FadeVolume(int64_t lengthLeftMs, int fadeTimeMs, int sliderVolume) {
    float v = float(lengthLeftMs) / float(fadeTimeMs + 1) * 100.0f * (float(sliderVolume) / 100.0f);
    v = std::clamp(v, 0.0f, 100.0f);
    return float(RoundHalfEven(v)) / 100.0f;
}

int SnapBalance(int position) {
    return (position >= -10 && position <= 10) ? 0 : position;
}

int64_t ProgressPositionAt(int x, int clientWidth, int64_t minimum, int64_t maximum) {
    if (clientWidth <= 0 || x < 0 || x > clientWidth)
        return -1;
    const auto pos = int64_t(std::llround(double(maximum) / clientWidth * x));
    return std::clamp(pos, minimum, std::max(minimum, maximum));
}
