// Peaking equalizer: every band is an RBJ peaking biquad; bands at 0 dB are
// skipped, so an idle equalizer costs next to nothing.
#include "audio/ext/effects.h"

#include <cstring>

namespace ka::dsp {

PeakEq::PeakEq() : slot_(Bank{}) {}

bool PeakEq::setParameters(const void* params) {
    if (!params) return false;
    PeakEqParams p;
    std::memcpy(&p, params, sizeof p);
    if (p.lBand < 0 || p.lBand >= kMaxBands) return false;
    if (!std::isfinite(p.fCenter) || !std::isfinite(p.fGain) || !std::isfinite(p.fBandwidth) ||
        !std::isfinite(p.fQ) || p.fCenter <= 0 || p.fBandwidth < 0 || p.fQ < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_.bands[p.lBand] = p;
    control_.used[p.lBand] = true;
    slot_.publish(control_);
    return true;
}

bool PeakEq::getParameters(void* params) const {
    if (!params) return false;
    PeakEqParams p;
    std::memcpy(&p, params, sizeof p);
    if (p.lBand < 0 || p.lBand >= kMaxBands) return false;
    std::lock_guard<std::mutex> lock(controlMutex_);
    if (!control_.used[p.lBand]) return false;
    std::memcpy(params, &control_.bands[p.lBand], sizeof p);
    return true;
}

void PeakEq::reset() {
    for (auto& band : state_)
        for (auto& s : band) s.clear();
}

void PeakEq::design(uint32_t rate) {
    for (int b = 0; b < kMaxBands; ++b) {
        const PeakEqParams& p = active_.bands[b];
        coeffs_[b] = active_.used[b] ? designPeaking(rate, p.fCenter, p.fGain, p.fBandwidth, p.fQ)
                                     : BiquadCoeffs{};
    }
    designedRate_ = rate;
}

void PeakEq::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    if (slot_.take(&active_) || rate != designedRate_) design(rate);
    const uint32_t chans = channels < kMaxChannels ? channels : kMaxChannels;
    for (int b = 0; b < kMaxBands; ++b) {
        const BiquadCoeffs& c = coeffs_[b];
        if (c.identity()) continue;
        const int selector = active_.bands[b].lChannel;
        for (uint32_t ch = 0; ch < chans; ++ch) {
            if (!channelSelected(selector, ch)) continue;
            BiquadState& s = state_[b][ch];
            float* p = samples + ch;
            for (uint32_t i = 0; i < frames; ++i, p += channels) {
                *p = static_cast<float>(s.run(c, sanitize(*p)));
            }
            if (!s.finite()) s.clear();
        }
    }
}

}  // namespace ka::dsp
