// Dynamic amplifier (auto-gain). Works on 10 ms segments: the loudest sample
// of a segment (in 16-bit units) feeds a peak follower with a one-second
// release. While the signal stays above the quiet level for longer than the
// delay, the gain moves a fraction `rate` of the way toward target / peak per
// segment; a segment that would pass the target is cut at once. Below the
// quiet level the gain is held, so pauses and fade-outs are not pumped up.
#include "audio/ext/effects.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka::dsp {
namespace {

constexpr double kSegmentSeconds = 0.01;
constexpr double kFollowerRelease = 1.0; // seconds
constexpr double kMaxGain = 20.0;        // +26 dB at most
constexpr double kFullScale = 32768.0;

void scaleBy(float* s, size_t n, float gain) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(s + i, _mm_mul_ps(_mm_loadu_ps(s + i), g));
        _mm_storeu_ps(s + i + 4, _mm_mul_ps(_mm_loadu_ps(s + i + 4), g));
    }
#endif
    for (; i < n; ++i)
        s[i] *= gain;
}

// Stereo frame i times gains[i].
void scaleStereo(float* s, uint32_t frames, const float* gains) {
    uint32_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= frames; i += 4) {
        const __m128 g = _mm_loadu_ps(gains + i);
        float* p = s + static_cast<size_t>(i) * 2;
        _mm_storeu_ps(p, _mm_mul_ps(_mm_loadu_ps(p), _mm_unpacklo_ps(g, g)));
        _mm_storeu_ps(p + 4, _mm_mul_ps(_mm_loadu_ps(p + 4), _mm_unpackhi_ps(g, g)));
    }
#endif
    for (; i < frames; ++i) {
        s[static_cast<size_t>(i) * 2] *= gains[i];
        s[static_cast<size_t>(i) * 2 + 1] *= gains[i];
    }
}

} // namespace

DynamicAmp::DynamicAmp() : slot_(DampParams{}) {}

bool DynamicAmp::setParameters(const void* params) {
    if (!params)
        return false;
    DampParams p;
    std::memcpy(&p, params, sizeof p);
    for (float v : {p.fTarget, p.fQuiet, p.fRate, p.fGain, p.fDelay})
        if (!std::isfinite(v))
            return false;
    p.fTarget = std::clamp(p.fTarget, 1.0f, 32768.0f);
    p.fQuiet = std::clamp(p.fQuiet, 0.0f, p.fTarget);
    p.fRate = std::clamp(p.fRate, 0.0f, 1.0f);
    p.fGain = std::clamp(p.fGain, 0.0f, static_cast<float>(kMaxGain));
    p.fDelay = std::clamp(p.fDelay, 0.0f, 60.0f);
    currentGain_.store(p.fGain, std::memory_order_relaxed);
    slot_.publish(p);
    return true;
}

bool DynamicAmp::getParameters(void* params) const {
    if (!params)
        return false;
    DampParams p = slot_.published();
    p.fGain = currentGain_.load(std::memory_order_relaxed);
    std::memcpy(params, &p, sizeof p);
    return true;
}

void DynamicAmp::reset() {
    envelope_ = 0;
    loudFor_ = 0;
}

void DynamicAmp::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    if (slot_.take(&active_))
        gain_ = active_.fGain;
    if (rate == 0 || channels == 0)
        return;
    const uint32_t segment = std::max<uint32_t>(1, static_cast<uint32_t>(rate * kSegmentSeconds));
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(segment, frames - done);
        processSegment(samples + static_cast<size_t>(done) * channels, n, channels, rate);
        done += n;
    }
    currentGain_.store(static_cast<float>(gain_), std::memory_order_relaxed);
}

void DynamicAmp::processSegment(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    // The engine leaves the selector at 0; treat "none" as "all" so the
    // amplifier is never silently idle.
    const int selector = active_.lChannel == 0 ? BFX_CHANALL : active_.lChannel;
    const uint32_t chans = std::min(channels, kMaxChannels);
    // Every sample of the segment counts (the usual case): one pass without
    // a test per sample.
    const bool everySample = selector == BFX_CHANALL && chans == channels;
    float peak = 0;
    if (everySample) {
        peak = sanitizeAndPeak(samples, static_cast<size_t>(frames) * channels);
    } else {
        for (uint32_t i = 0; i < frames; ++i)
            for (uint32_t ch = 0; ch < chans; ++ch) {
                float& s = samples[static_cast<size_t>(i) * channels + ch];
                s = sanitize(s);
                if (channelSelected(selector, ch))
                    peak = std::max(peak, std::fabs(s));
            }
    }
    const double level = peak * kFullScale;
    const double seconds = static_cast<double>(frames) / rate;
    envelope_ = std::max(level, envelope_ * std::exp(-seconds / kFollowerRelease));

    const double before = gain_;
    if (level * gain_ > active_.fTarget) {
        gain_ = active_.fTarget / level; // would pass the target: cut now
    } else if (level >= active_.fQuiet) {
        loudFor_ += seconds;
        if (loudFor_ >= active_.fDelay && envelope_ > 0) {
            const double wanted = std::min(kMaxGain, active_.fTarget / envelope_);
            gain_ += (wanted - gain_) * active_.fRate;
        }
    } else {
        loudFor_ = 0;
    }
    if (!std::isfinite(gain_))
        gain_ = 1;

    // Rises are ramped across the segment; cuts apply at once so nothing clips.
    const double start = gain_ < before ? gain_ : before;
    const double step = (gain_ - start) / frames;
    double g = start;
    if (everySample && step == 0) {
        scaleBy(samples, static_cast<size_t>(frames) * channels, static_cast<float>(g));
        return;
    }
    if (everySample && channels == 2) {
        // The ramp's running sum is serial; it goes first, the scaling after
        // four frames at a time.
        float gains[256];
        for (uint32_t done = 0; done < frames;) {
            const uint32_t n = std::min<uint32_t>(std::size(gains), frames - done);
            for (uint32_t i = 0; i < n; ++i, g += step)
                gains[i] = static_cast<float>(g);
            scaleStereo(samples + static_cast<size_t>(done) * 2, n, gains);
            done += n;
        }
        return;
    }
    if (everySample) {
        for (uint32_t i = 0; i < frames; ++i, g += step) {
            const float gain = static_cast<float>(g);
            float* frame = samples + static_cast<size_t>(i) * channels;
            for (uint32_t ch = 0; ch < channels; ++ch)
                frame[ch] *= gain;
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i, g += step)
        for (uint32_t ch = 0; ch < chans; ++ch)
            if (channelSelected(selector, ch))
                samples[static_cast<size_t>(i) * channels + ch] *= static_cast<float>(g);
}

} // namespace ka::dsp
