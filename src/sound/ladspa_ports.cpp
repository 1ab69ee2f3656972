/*
 * Turns LADSPA range hints into numbers. Bounds are scaled by the sample rate where hinted. A
 * default is taken from the hint's default tag and then clamped into the declared bounds. Each
 * input control port gets a slider range built around that default wherever a bound is missing.
 */
#include "sound/ladspa_ports.h"

#include <algorithm>
#include <cmath>

namespace ks {

namespace {
// Rate-relative bounds are fractions of the sample rate: 0.5 at 44100 Hz becomes 22050.
float Bound(LADSPA_Data v, const LADSPA_PortRangeHint& hint, unsigned long rate) {
    return LADSPA_IS_HINT_SAMPLE_RATE(hint.HintDescriptor) ? v * static_cast<float>(rate) : v;
}

// Between lower and upper at weight w (0..1), geometrically for logarithmic ports.
float Between(float lo, float hi, float w, bool log) {
    // The geometric mean is used only when both ends are positive: lo 20, hi 20000, w 0.5 gives
    // about 632 instead of the linear 10010.
    if (log && lo > 0 && hi > 0)
        return std::exp(std::log(lo) * (1 - w) + std::log(hi) * w);
    return lo * (1 - w) + hi * w;
}
} // namespace

namespace {
float HintedDefault(const LADSPA_PortRangeHint& hint, unsigned long sampleRate) {
    const auto h = hint.HintDescriptor;
    const float lo = Bound(hint.LowerBound, hint, sampleRate);
    const float hi = Bound(hint.UpperBound, hint, sampleRate);
    const bool log = LADSPA_IS_HINT_LOGARITHMIC(h);
    if (LADSPA_IS_HINT_DEFAULT_MINIMUM(h))
        return lo;
    if (LADSPA_IS_HINT_DEFAULT_LOW(h))
        return Between(lo, hi, 0.25f, log);
    if (LADSPA_IS_HINT_DEFAULT_MIDDLE(h))
        return Between(lo, hi, 0.5f, log);
    if (LADSPA_IS_HINT_DEFAULT_HIGH(h))
        return Between(lo, hi, 0.75f, log);
    if (LADSPA_IS_HINT_DEFAULT_MAXIMUM(h))
        return hi;
    if (LADSPA_IS_HINT_DEFAULT_0(h))
        return 0;
    if (LADSPA_IS_HINT_DEFAULT_1(h))
        return 1;
    if (LADSPA_IS_HINT_DEFAULT_100(h))
        return 100;
    if (LADSPA_IS_HINT_DEFAULT_440(h))
        return 440;
    // With no default tag, the default is the lower bound if there is one, else 0.
    return LADSPA_IS_HINT_BOUNDED_BELOW(h) ? lo : 0.0f;
}
} // namespace

float LadspaDefaultValue(const LADSPA_PortRangeHint& hint, unsigned long sampleRate) {
    // Some libraries declare a default outside their own bounds (a delay of 1 s
    // on a 0.01 s line); such a value can make the module write past its memory.
    const auto h = hint.HintDescriptor;
    float v = HintedDefault(hint, sampleRate);
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(h))
        v = std::min(v, Bound(hint.UpperBound, hint, sampleRate));
    if (LADSPA_IS_HINT_BOUNDED_BELOW(h))
        v = std::max(v, Bound(hint.LowerBound, hint, sampleRate));
    // A non-finite result, such as one from an infinite bound, becomes 0.
    return std::isfinite(v) ? v : 0.0f;
}

QVector<TControlPort> LadspaInputControls(const LADSPA_Descriptor& d, unsigned long sampleRate) {
    QVector<TControlPort> ports;
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        const auto pd = d.PortDescriptors[p];
        if (!LADSPA_IS_PORT_CONTROL(pd) || !LADSPA_IS_PORT_INPUT(pd))
            continue;
        const LADSPA_PortRangeHint& hint = d.PortRangeHints[p];
        const auto h = hint.HintDescriptor;
        TControlPort c;
        c.port = static_cast<int>(p);
        c.name = QString::fromUtf8(d.PortNames && d.PortNames[p] ? d.PortNames[p] : "");
        c.toggled = LADSPA_IS_HINT_TOGGLED(h);
        c.integer = LADSPA_IS_HINT_INTEGER(h);
        c.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(h);
        c.def = LadspaDefaultValue(hint, sampleRate);
        if (c.toggled) {
            c.min = 0;
            c.max = 1;
        } else {
            // A missing bound is made up from span around the default: def 5 with no bounds gives
            // span 5, min min(0, 0) = 0 and max max(1, 55) = 55.
            const float span = std::max(1.0f, std::abs(c.def));
            c.min = LADSPA_IS_HINT_BOUNDED_BELOW(h) ? Bound(hint.LowerBound, hint, sampleRate)
                                                    : std::min(0.0f, c.def - span);
            c.max = LADSPA_IS_HINT_BOUNDED_ABOVE(h) ? Bound(hint.UpperBound, hint, sampleRate)
                                                    : std::max(c.min + 1, c.def + 10 * span);
            // Declared bounds given in reverse are swapped, because std::clamp needs min <= max.
            if (c.max < c.min)
                std::swap(c.min, c.max);
        }
        // Clamps again, since the toggled range of 0 to 1 can exclude a default such as 440.
        c.def = std::clamp(c.def, c.min, c.max);
        ports.push_back(c);
    }
    return ports;
}

} // namespace ks
