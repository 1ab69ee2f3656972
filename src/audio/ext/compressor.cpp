// Compressor in the manner of the DirectX 8 one: the detector follows the
// loudest channel's peak with attack/release smoothing, the gain above the
// threshold is reduced by the ratio, and the audio path is delayed by the
// pre-delay so the detector reacts before a transient arrives.
#include "audio/ext/effects.h"

#include <algorithm>
#include <cstring>

namespace ka::dsp {
namespace {
constexpr uint32_t kGainInterval = 16; // frames; a power of two
} // namespace

Compressor::Compressor() : slot_(CompressorParams{}), delay_(kDelayFrames * kMaxChannels, 0.0f) {}

bool Compressor::setParameters(const void* params) {
    if (!params)
        return false;
    CompressorParams p;
    std::memcpy(&p, params, sizeof p);
    for (float v : {p.fGain, p.fAttack, p.fRelease, p.fThreshold, p.fRatio, p.fPredelay})
        if (!std::isfinite(v))
            return false;
    p.fGain = std::clamp(p.fGain, -60.0f, 60.0f);
    p.fAttack = std::clamp(p.fAttack, 0.01f, 500.0f);
    p.fRelease = std::clamp(p.fRelease, 50.0f, 3000.0f);
    p.fThreshold = std::clamp(p.fThreshold, -60.0f, 0.0f);
    p.fRatio = std::clamp(p.fRatio, 1.0f, 100.0f);
    p.fPredelay = std::clamp(p.fPredelay, 0.0f, 4.0f);
    slot_.publish(p);
    return true;
}

bool Compressor::getParameters(void* params) const {
    if (!params)
        return false;
    const CompressorParams p = slot_.published();
    std::memcpy(params, &p, sizeof p);
    return true;
}

void Compressor::reset() {
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    envelope_ = 0;
}

// Each channel's history stays where a frame of kMaxChannels slots would keep
// it, and slots no frame used are zero, as they would have stayed. In place,
// from the last frame down: a frame's new place never lies below an old one
// still to move.
void Compressor::widenDelayLine() {
    const uint32_t from = stride_;
    for (uint32_t pos = kDelayFrames; pos-- > 0;) {
        for (uint32_t ch = kMaxChannels; ch-- > 0;)
            delay_[size_t(pos) * kMaxChannels + ch] =
                ch < from ? delay_[size_t(pos) * from + ch] : 0.0f;
    }
    stride_ = kMaxChannels;
}

void Compressor::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    slot_.take(&active_);
    if (rate == 0 || channels == 0)
        return;
    const uint32_t chans = std::min(channels, kMaxChannels);
    const double attack = std::exp(-1.0 / (active_.fAttack * 0.001 * rate));
    const double release = std::exp(-1.0 / (active_.fRelease * 0.001 * rate));
    const double slope = 1.0 - 1.0 / active_.fRatio;
    const double makeUp = dbToGain(active_.fGain);
    const double threshold = dbToGain(active_.fThreshold);
    const uint32_t lag = std::min<uint32_t>(
        kDelayFrames - 1, static_cast<uint32_t>(active_.fPredelay * 0.001 * rate));

    // The follower and the write position live in locals through the loop
    // (the samples' stores would otherwise pin them to memory each frame).
    if (stride_ == 0)
        stride_ = chans;
    else if (stride_ != chans && stride_ != kMaxChannels)
        widenDelayLine();
    const uint32_t stride = stride_;
    double envelope = envelope_;
    uint32_t writePos = writePos_;
    float* const delay = delay_.data();
    double gain = makeUp;
    for (uint32_t i = 0; i < frames; ++i) {
        float* frame = samples + static_cast<size_t>(i) * channels;
        float peak = 0;
        for (uint32_t ch = 0; ch < chans; ++ch) {
            frame[ch] = sanitize(frame[ch]);
            peak = std::max(peak, std::fabs(frame[ch]));
        }
        const double coeff = peak > envelope ? attack : release;
        envelope = flushTiny(peak + coeff * (envelope - peak));
        // The gain curve costs a pow(); the envelope moves slowly enough that
        // evaluating it every few frames is inaudible.
        if ((i & (kGainInterval - 1)) == 0)
            gain = envelope > threshold
                       ? makeUp * std::pow(threshold / envelope, slope) // (over dB) * slope
                       : makeUp;

        float* line = delay + static_cast<size_t>(writePos) * stride;
        const uint32_t readPos = (writePos + kDelayFrames - lag) % kDelayFrames;
        const float* delayed = delay + static_cast<size_t>(readPos) * stride;
        for (uint32_t ch = 0; ch < chans; ++ch) {
            line[ch] = frame[ch];
            frame[ch] = static_cast<float>(delayed[ch] * gain);
        }
        writePos = (writePos + 1) % kDelayFrames;
    }
    envelope_ = std::isfinite(envelope) ? envelope : 0;
    writePos_ = writePos;
}

} // namespace ka::dsp
