// One second-order section (transposed direct form II) and the RBJ peaking
// filter design. Double state keeps low bands (30 Hz at 48 kHz) clean.
#pragma once

#include "audio/ext/dsp_util.h"

#include <cmath>

namespace ka::dsp {

struct BiquadCoeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool identity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
};

struct BiquadState {
    double z1 = 0, z2 = 0;

    double run(const BiquadCoeffs& c, double x) {
        const double y = c.b0 * x + z1;
        z1 = flushTiny(c.b1 * x - c.a1 * y + z2);
        z2 = flushTiny(c.b2 * x - c.a2 * y);
        return y;
    }
    void clear() { z1 = z2 = 0; }
    bool finite() const { return std::isfinite(z1) && std::isfinite(z2); }
};

// Peaking filter: bandwidth in octaves, or Q when the bandwidth is 0.
// A centre at or above Nyquist, or no gain, gives the identity.
inline BiquadCoeffs designPeaking(double rate, double centre, double gainDb, double octaves,
                                  double q) {
    BiquadCoeffs c;
    if (rate <= 0 || centre <= 0 || centre >= rate * 0.49 || gainDb == 0) return c;
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * centre / rate;
    const double sn = std::sin(w0), cs = std::cos(w0);
    double alpha;
    if (octaves > 0) {
        alpha = sn * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / sn);
    } else {
        alpha = sn / (2.0 * (q > 0.01 ? q : 0.01));
    }
    const double a0 = 1.0 + alpha / a;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = (-2.0 * cs) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = (-2.0 * cs) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

}  // namespace ka::dsp
