// Peaking equalizer: every band is an RBJ peaking biquad; bands at 0 dB are
// skipped, so an idle equalizer costs next to nothing.
#include "audio/ext/effects.h"

#include <cstring>

namespace ka::dsp {

// Starts with an empty bank, so no band is used and process does nothing until a band is set.
PeakEq::PeakEq() : slot_(Bank{}) {}

bool PeakEq::setParameters(const void* params) {
    if (!params)
        return false;
    PeakEqParams p;
    // The caller's struct is copied byte for byte; lBand picks which of the kMaxBands slots it
    // fills.
    std::memcpy(&p, params, sizeof p);
    if (p.lBand < 0 || p.lBand >= kMaxBands)
        return false;
    if (!std::isfinite(p.fCenter) || !std::isfinite(p.fGain) || !std::isfinite(p.fBandwidth) ||
        !std::isfinite(p.fQ) || p.fCenter <= 0 || p.fBandwidth < 0 || p.fQ < 0) {
        return false;
    }
    // control_ is the control-side copy; the whole bank is published so the audio thread takes all
    // bands at once.
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_.bands[p.lBand] = p;
    control_.used[p.lBand] = true;
    slot_.publish(control_);
    return true;
}

bool PeakEq::getParameters(void* params) const {
    if (!params)
        return false;
    PeakEqParams p;
    std::memcpy(&p, params, sizeof p);
    if (p.lBand < 0 || p.lBand >= kMaxBands)
        return false;
    std::lock_guard<std::mutex> lock(controlMutex_);
    // A band never set reports false rather than default values.
    if (!control_.used[p.lBand])
        return false;
    std::memcpy(params, &control_.bands[p.lBand], sizeof p);
    return true;
}

void PeakEq::reset() {
    for (auto& band : state_)
        for (auto& s : band)
            s.clear();
}

void PeakEq::design(uint32_t rate) {
    activeCount_ = 0;
    for (int b = 0; b < kMaxBands; ++b) {
        const PeakEqParams& p = active_.bands[b];
        // Unused bands get default coefficients; bands whose coefficients test as identity are
        // left out of activeBands_, so process loops only over bands that change the signal.
        coeffs_[b] = active_.used[b] ? designPeaking(rate, p.fCenter, p.fGain, p.fBandwidth, p.fQ)
                                     : BiquadCoeffs{};
        if (!coeffs_[b].identity())
            activeBands_[activeCount_++] = b;
    }
    designedRate_ = rate;
}

void PeakEq::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    // A new bank or a rate change redesigns the coefficients; filter state is kept, so a changed
    // band continues from its previous history rather than restarting.
    if (slot_.take(&active_) || rate != designedRate_)
        design(rate);
    if (activeCount_ == 0 || !samples)
        return;
    const uint32_t chans = channels < kMaxChannels ? channels : kMaxChannels;
    // Only reached when some band is active; an idle equalizer passes samples through untouched.
    for (size_t i = 0, n = static_cast<size_t>(frames) * channels; i < n; ++i)
        samples[i] = sanitize(samples[i]);
    // Band by band over the block, two channels per pass: each filter's
    // feedback is one serial chain, and two chains side by side keep the
    // CPU's multiply-add units busy.
    for (int k = 0; k < activeCount_; ++k) {
        const int b = activeBands_[k];
        const BiquadCoeffs c = coeffs_[b];
        const int selector = active_.bands[b].lChannel;
        uint32_t ch = 0;
        for (; ch + 1 < chans; ch += 2) {
            const bool left = channelSelected(selector, ch);
            const bool right = channelSelected(selector, ch + 1);
            if (left && right) {
                // Local copies let both states stay in registers through the loop; they are
                // written back afterwards.
                BiquadState sl = state_[b][ch], sr = state_[b][ch + 1];
                float* p = samples + ch;
                for (uint32_t i = 0; i < frames; ++i, p += channels) {
                    p[0] = static_cast<float>(sl.run(c, p[0]));
                    p[1] = static_cast<float>(sr.run(c, p[1]));
                }
                state_[b][ch] = sl;
                state_[b][ch + 1] = sr;
            } else {
                if (left)
                    runOne(b, ch, samples, frames, channels);
                if (right)
                    runOne(b, ch + 1, samples, frames, channels);
            }
        }
        // With an odd channel count the last channel has no partner and runs alone.
        if (ch < chans && channelSelected(selector, ch))
            runOne(b, ch, samples, frames, channels);
        // Every channel's state for this band is settled after the block, selected or not.
        for (uint32_t c2 = 0; c2 < chans; ++c2)
            state_[b][c2].settle();
    }
}

void PeakEq::runOne(int band, uint32_t ch, float* samples, uint32_t frames, uint32_t channels) {
    const BiquadCoeffs c = coeffs_[band];
    BiquadState s = state_[band][ch];
    float* p = samples + ch;
    // p walks one channel with a stride of channels, since samples are interleaved.
    for (uint32_t i = 0; i < frames; ++i, p += channels)
        *p = static_cast<float>(s.run(c, *p));
    state_[band][ch] = s;
}

} // namespace ka::dsp
