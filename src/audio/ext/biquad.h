// One second-order section (direct form I: its feedback path is a single
// multiply-add long, which keeps long chains of bands fast) and the RBJ
// peaking filter design. Double state keeps low bands (30 Hz at 48 kHz) clean.
#pragma once

#include "audio/ext/dsp_util.h"

#include <cmath>

namespace ka::dsp {

struct BiquadCoeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool identity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
};

struct BiquadState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double run(const BiquadCoeffs& c, double x) {
        const double history = c.b1 * x1 + c.b2 * x2 - c.a2 * y2;
        const double y = c.b0 * x + (history - c.a1 * y1);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    // Once per block: in double precision a decaying state needs seconds of
    // digital silence to reach the denormal range, so a per-block flush is enough.
    void settle() {
        y1 = flushTiny(y1);
        y2 = flushTiny(y2);
        x1 = flushTiny(x1);
        x2 = flushTiny(x2);
        if (!std::isfinite(y1) || !std::isfinite(y2))
            clear();
    }
    void clear() { x1 = x2 = y1 = y2 = 0; }
};

// Peaking filter: bandwidth in octaves, or Q when the bandwidth is 0.
// A centre at or above Nyquist, or no gain, gives the identity.
inline BiquadCoeffs designPeaking(double rate, double centre, double gainDb, double octaves,
                                  double q) {
    BiquadCoeffs c;
    if (rate <= 0 || centre <= 0 || centre >= rate * 0.49 || gainDb == 0)
        return c;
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

} // namespace ka::dsp
