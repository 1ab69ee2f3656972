// Compressor in the manner of the DirectX 8 one: the detector follows the
// loudest channel's peak with attack/release smoothing, the gain above the
// threshold is reduced by the ratio, and the audio path is delayed by the
// pre-delay so the detector reacts before a transient arrives.
#include "audio/ext/effects.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka::dsp {
namespace {
constexpr uint32_t kGainInterval = 16; // frames; a power of two
constexpr uint32_t kChunk = 256;       // frames per pass; whole gain intervals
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

// Sanitizes the first `chans` channels of n frames in place; peaks[i] is the
// largest magnitude in frame i. Magnitudes are never negative zero or NaN
// here, so the largest is the same whichever way it is found.
void Compressor::framePeaks(float* block, uint32_t n, uint32_t channels, uint32_t chans,
                            float* peaks) {
    uint32_t i = 0;
#ifdef __SSE2__
    if (channels == 2 && chans == 2) {
        const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 largest = _mm_set1_ps(FLT_MAX);
        for (; i + 4 <= n; i += 4) {
            float* p = block + static_cast<size_t>(i) * 2;
            __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
            const __m128 ma = _mm_and_ps(a, signless), mb = _mm_and_ps(b, signless);
            const __m128 fa = _mm_cmple_ps(ma, largest), fb = _mm_cmple_ps(mb, largest);
            _mm_storeu_ps(p, _mm_and_ps(a, fa));
            _mm_storeu_ps(p + 4, _mm_and_ps(b, fb));
            a = _mm_and_ps(ma, fa);
            b = _mm_and_ps(mb, fb);
            const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            _mm_storeu_ps(peaks + i, _mm_max_ps(left, right));
        }
    }
#endif
    for (; i < n; ++i) {
        float* frame = block + static_cast<size_t>(i) * channels;
        float peak = 0;
        for (uint32_t ch = 0; ch < chans; ++ch) {
            frame[ch] = sanitize(frame[ch]);
            peak = std::max(peak, std::fabs(frame[ch]));
        }
        peaks[i] = peak;
    }
}

// The delay line when a frame takes as many slots as the stream has
// channels: stretches in which neither position wraps and no slot is both
// written and read at different frames (so order within does not matter)
// move whole. With no lag a frame reads its own slot, written just before.
uint32_t Compressor::delayPacked(float* block, uint32_t n, uint32_t channels, uint32_t lag,
                                 uint32_t writePos, const double* gains) {
    float* const delay = delay_.data();
    const uint32_t apart = lag == 0 ? kDelayFrames : std::min(lag, kDelayFrames - lag);
    for (uint32_t i = 0; i < n;) {
        const uint32_t readPos = (writePos + kDelayFrames - lag) % kDelayFrames;
        const uint32_t run =
            std::min({n - i, kDelayFrames - writePos, kDelayFrames - readPos, apart});
        float* x = block + static_cast<size_t>(i) * channels;
        std::memcpy(delay + static_cast<size_t>(writePos) * channels, x,
                    static_cast<size_t>(run) * channels * sizeof(float));
        const float* delayed = delay + static_cast<size_t>(readPos) * channels;
        // One gain per interval.
        for (uint32_t at = i, end = i + run; at < end;) {
            const uint32_t next = std::min(end, (at | (kGainInterval - 1)) + 1);
            const double gain = gains[at / kGainInterval];
            const size_t from = static_cast<size_t>(at - i) * channels;
            const size_t to = static_cast<size_t>(next - i) * channels;
            size_t e = from;
#ifdef __SSE2__
            const __m128d g = _mm_set1_pd(gain);
            for (; e + 4 <= to; e += 4) {
                const __m128 d = _mm_loadu_ps(delayed + e);
                const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(d), g));
                const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), g));
                _mm_storeu_ps(x + e, _mm_movelh_ps(low, high));
            }
#endif
            for (; e < to; ++e)
                x[e] = static_cast<float>(delayed[e] * gain);
            at = next;
        }
        writePos = (writePos + run) % kDelayFrames;
        i += run;
    }
    return writePos;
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

    if (stride_ == 0)
        stride_ = chans;
    else if (stride_ != chans && stride_ != kMaxChannels)
        widenDelayLine();
    const uint32_t stride = stride_;
    // The follower and the write position live in locals through the loop
    // (the samples' stores would otherwise pin them to memory each frame).
    double envelope = envelope_;
    uint32_t writePos = writePos_;
    float* const delay = delay_.data();
    // In chunks of whole gain intervals, three passes: the peaks (wide), the
    // follower (the one serial chain, alone), the delay line and the gain
    // (wide). Each sample sees the same operations in the same order as
    // frame by frame.
    float peaks[kChunk];
    double gains[kChunk / kGainInterval];
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kChunk, frames - done);
        float* block = samples + static_cast<size_t>(done) * channels;
        framePeaks(block, n, channels, chans, peaks);
        // Both of the follower's possible steps are worked out while the
        // comparison that picks one runs, and the flush of a vanishing
        // envelope is a branch (taken only in silence, so well predicted):
        // the chain from one frame to the next is the step's arithmetic alone.
        for (uint32_t i = 0; i < n; ++i) {
            const double peak = peaks[i];
            const double attacked = peak + attack * (envelope - peak);
            const double released = peak + release * (envelope - peak);
#ifdef __SSE2__
            // A mask, not a jump: which step wins changes from frame to frame.
            const __m128d rising = _mm_cmpgt_sd(_mm_set_sd(peak), _mm_set_sd(envelope));
            double next = _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(rising, _mm_set_sd(attacked)),
                                                  _mm_andnot_pd(rising, _mm_set_sd(released))));
#else
            double next = peak > envelope ? attacked : released;
#endif
            if (std::fabs(next) < 1e-30) [[unlikely]] { // flushTiny(), as a jump
                next = 0;
                __asm__ volatile(""); // keeps the compiler from turning it into a mask
            }
            envelope = next;
            if ((i & (kGainInterval - 1)) == 0)
                gains[i / kGainInterval] = envelope;
        }
        // The gain curve costs a pow(); the envelope moves slowly enough that
        // evaluating it every few frames is inaudible.
        for (uint32_t g = 0; g * kGainInterval < n; ++g)
            gains[g] = gains[g] > threshold
                           ? makeUp * std::pow(threshold / gains[g], slope) // (over dB) * slope
                           : makeUp;
        if (stride == channels)
            writePos = delayPacked(block, n, channels, lag, writePos, gains);
        else
            for (uint32_t i = 0; i < n; ++i) {
                float* frame = block + static_cast<size_t>(i) * channels;
                const double gain = gains[i / kGainInterval];
                float* line = delay + static_cast<size_t>(writePos) * stride;
                const uint32_t readPos = (writePos + kDelayFrames - lag) % kDelayFrames;
                const float* delayed = delay + static_cast<size_t>(readPos) * stride;
                for (uint32_t ch = 0; ch < chans; ++ch) {
                    line[ch] = frame[ch];
                    frame[ch] = static_cast<float>(delayed[ch] * gain);
                }
                writePos = (writePos + 1) % kDelayFrames;
            }
        done += n;
    }
    envelope_ = std::isfinite(envelope) ? envelope : 0;
    writePos_ = writePos;
}

} // namespace ka::dsp
