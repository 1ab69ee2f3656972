// Reverb after the Schroeder/Moorer design popularised by Freeverb: eight
// parallel combs with a low-pass in their feedback, then four all-passes, one
// tank per side with slightly different lengths for width. The comb feedback
// is derived from the reverb time (RT60) and the damping from the
// high-frequency ratio, so the parameters mean what their names say.
#include "audio/ext/effects.h"
#include "audio/ext/reverb_tank.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ka::dsp {
namespace {

constexpr uint32_t kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr uint32_t kAllPassTuning[4] = {556, 441, 341, 225};
constexpr uint32_t kStereoSpread = 23;
constexpr double kTuningRate = 44100.0;
constexpr float kTankInput = 0.015f; // eight combs add up; keep the tank in range
constexpr float kWetScale = 3.0f;
constexpr float kSilentMixDb = -96.0f;
constexpr float kAntiDenormal = 1e-18f;

// Rescales a delay length tuned at 44.1 kHz to rate, truncating, never below one sample; 1116 at
// 48000 gives 1214.
uint32_t scaled(uint32_t length, uint32_t rate) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(length * (rate / kTuningRate)));
}

} // namespace

Reverb::Reverb() : slot_(ReverbParams{}) {
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kCombs; ++i)
            combs_[side][i].buffer.assign(scaled(kCombTuning[i] + kStereoSpread, kMaxRate) + 1,
                                          0.0f);
        for (int i = 0; i < kAllPasses; ++i)
            allPasses_[side][i].buffer.assign(
                scaled(kAllPassTuning[i] + kStereoSpread, kMaxRate) + 1, 0.0f);
    }
}

bool Reverb::setParameters(const void* params) {
    if (!params)
        return false;
    ReverbParams p;
    std::memcpy(&p, params, sizeof p);
    // NaN is rejected before clamping because std::clamp would pass it through.
    for (float v : {p.fInGain, p.fReverbMix, p.fReverbTime, p.fHighFreqRTRatio})
        if (!std::isfinite(v))
            return false;
    // Gains and mix are dB up to 0, reverb time is milliseconds, and the HF ratio stays strictly
    // between 0 and 1 so tHigh is never 0 and stays below t.
    p.fInGain = std::clamp(p.fInGain, -96.0f, 0.0f);
    p.fReverbMix = std::clamp(p.fReverbMix, -96.0f, 0.0f);
    p.fReverbTime = std::clamp(p.fReverbTime, 0.001f, 3000.0f);
    p.fHighFreqRTRatio = std::clamp(p.fHighFreqRTRatio, 0.001f, 0.999f);
    slot_.publish(p);
    return true;
}

bool Reverb::getParameters(void* params) const {
    if (!params)
        return false;
    // Returns the clamped values as published, not the caller's raw input.
    const ReverbParams p = slot_.published();
    std::memcpy(params, &p, sizeof p);
    return true;
}

void Reverb::reset() {
    for (auto& side : combs_)
        for (Line& l : side) {
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
            // Comb feedback filters are cleared with the buffers; all-passes have no filter state,
            // and positions are kept.
            l.filter = 0;
        }
    for (auto& side : allPasses_)
        for (Line& l : side)
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
}

void Reverb::configure(uint32_t rate) {
    // Lengths stop growing above kMaxRate, since buffers were sized for it.
    const uint32_t r = std::min(rate, kMaxRate);
    for (int side = 0; side < 2; ++side) {
        const uint32_t spread = side ? kStereoSpread : 0;
        for (int i = 0; i < kCombs; ++i) {
            Line& l = combs_[side][i];
            l.length = std::min<uint32_t>(scaled(kCombTuning[i] + spread, r), l.buffer.size());
            // Wraps the position into a line that may have become shorter.
            l.pos %= l.length;
        }
        for (int i = 0; i < kAllPasses; ++i) {
            Line& l = allPasses_[side][i];
            l.length = std::min<uint32_t>(scaled(kAllPassTuning[i] + spread, r), l.buffer.size());
            l.pos %= l.length;
        }
    }
    // Per comb: loop gain at DC gives the reverb time, at Nyquist the HF time.
    const double t = active_.fReverbTime * 0.001;
    const double tHigh = t * active_.fHighFreqRTRatio;
    double dampSum = 0;
    for (int i = 0; i < kCombs; ++i) {
        const double len = combs_[0][i].length;
        // A comb of len samples multiplies by g per trip, and t·rate/len trips give 10^-3, i.e. 60
        // dB; at 44.1 kHz with len 1116 and t = 1 s, g ≈ 0.839, and tHigh = 0.5 s gives gHigh ≈
        // 0.705.
        const double g = std::pow(10.0, -3.0 * len / (t * rate));
        const double gHigh = std::pow(10.0, -3.0 * len / (tHigh * rate));
        feedback_[i] = static_cast<float>(g);
        const double ratio = g > 0 ? gHigh / g : 1.0;
        // All combs share one damping value, so each comb's (1 - ratio)/(1 + ratio) is averaged;
        // the example's ratio 0.840 gives 0.087.
        dampSum += (1.0 - ratio) / (1.0 + ratio);
    }
    damping_ = static_cast<float>(dampSum / kCombs);
    inGain_ = static_cast<float>(dbToGain(active_.fInGain));
    // At or below -96 dB the wet path is switched off and process only applies the input gain.
    wetGain_ = active_.fReverbMix <= kSilentMixDb
                   ? 0.0f
                   : static_cast<float>(kWetScale * dbToGain(active_.fReverbMix));
    configuredRate_ = rate;
    dirty_ = false;
}

void Reverb::loadTank(tank::Combs* combs, tank::AllPasses* allPasses) {
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kCombs; ++i) {
            Line& l = combs_[side][i];
            combs[side].buf[i] = l.buffer.data();
            combs[side].pos[i] = l.pos;
            combs[side].len[i] = l.length;
            combs[side].filter[i] = l.filter;
            combs[side].feedback[i] = feedback_[i];
        }
        for (int i = 0; i < kAllPasses; ++i) {
            Line& l = allPasses_[side][i];
            allPasses[side].buf[i] = l.buffer.data();
            allPasses[side].pos[i] = l.pos;
            allPasses[side].len[i] = l.length;
        }
    }
}

void Reverb::saveTank(const tank::Combs* combs, const tank::AllPasses* allPasses) {
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kCombs; ++i) {
            combs_[side][i].pos = combs[side].pos[i];
            combs_[side][i].filter = combs[side].filter[i];
        }
        for (int i = 0; i < kAllPasses; ++i)
            allPasses_[side][i].pos = allPasses[side].pos[i];
    }
}

void Reverb::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    // New parameters are only picked up here on the audio thread; taking them marks the
    // configuration for rebuilding on this block.
    if (slot_.take(&active_))
        dirty_ = true;
    if (rate == 0 || channels == 0)
        return;
    if (dirty_ || rate != configuredRate_) {
        // Recorded before configure overwrites wetGain_.
        const bool wasSilent = wetGain_ == 0;
        configure(rate);
        if (wasSilent && wetGain_ != 0)
            reset(); // no stale tail from long ago
    }
    const uint32_t chans = std::min(channels, kMaxChannels);
    if (wetGain_ == 0) {
        if (inGain_ != 1.0f)
            for (size_t i = 0, n = static_cast<size_t>(frames) * channels; i < n; ++i)
                samples[i] = sanitize(samples[i]) * inGain_;
        return;
    }
    // Channels are summed into one mono input, scaled down by the channel count.
    const float tankScale = kTankInput / static_cast<float>(chans);
    float input[kChunk];
    float wet[2][kChunk];
    const tank::Kernels& kernels = tank::best();
    tank::Combs combs[2];
    tank::AllPasses allPasses[2];
    // The tank structs point at the line buffers, so delay samples are written in place; positions
    // and filter states are copies that must go back through saveTank.
    loadTank(combs, allPasses);
    for (uint32_t done = 0; done < frames;) {
        // Works in chunks of at most kChunk frames so the input and wet buffers fit on the stack.
        const uint32_t n = std::min(kChunk, frames - done);
        float* block = samples + static_cast<size_t>(done) * channels;
        // Stereo, four frames at a time (the scalar loop's operations, lane
        // by lane); whatever remains, and other layouts, frame by frame.
        const bool stereo = channels == 2 && chans == 2;
        uint32_t i = 0;
#ifdef __SSE2__
        if (stereo) {
            const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            const __m128 largest = _mm_set1_ps(FLT_MAX);
            const __m128 gain = _mm_set1_ps(inGain_);
            const __m128 scale = _mm_set1_ps(tankScale);
            const __m128 floor = _mm_set1_ps(kAntiDenormal);
            for (; i + 4 <= n; i += 4) {
                float* p = block + static_cast<size_t>(i) * 2;
                __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
                // Clearing the sign bit and comparing with FLT_MAX is false for infinity and NaN,
                // so those samples become zero.
                a = _mm_and_ps(a, _mm_cmple_ps(_mm_and_ps(a, signless), largest));
                b = _mm_and_ps(b, _mm_cmple_ps(_mm_and_ps(b, signless), largest));
                a = _mm_mul_ps(a, gain);
                b = _mm_mul_ps(b, gain);
                _mm_storeu_ps(p, a);
                _mm_storeu_ps(p + 4, b);
                // Two loads hold four interleaved frames; even lanes are left, odd lanes right.
                const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
                // Adding to zero first follows the scalar loop's sum starting at 0, so both paths
                // give the same bits.
                const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_setzero_ps(), left), right);
                _mm_storeu_ps(input + i, _mm_add_ps(_mm_mul_ps(sum, scale), floor));
            }
        }
#endif
        for (; i < n; ++i) {
            float* frame = block + static_cast<size_t>(i) * channels;
            float sum = 0;
            for (uint32_t ch = 0; ch < chans; ++ch) {
                frame[ch] = sanitize(frame[ch]) * inGain_;
                sum += frame[ch];
            }
            // A constant far below hearing keeps the tank out of the
            // denormal range when the input falls silent.
            input[i] = sum * tankScale + kAntiDenormal;
        }
        float* const wetSides[2] = {wet[0], wet[1]};
        std::fill_n(wet[0], n, 0.0f);
        std::fill_n(wet[1], n, 0.0f);
        kernels.combs(combs, damping_, input, wetSides, n);
        for (tank::Combs& side : combs)
            for (float& f : side.filter)
                f = flushTiny(f);
        kernels.allPasses(allPasses, wetSides, n);
        // Only the last wet sample of each side is checked; if the tank has gone non-finite,
        // positions are saved, all lines are cleared and the call returns, leaving the rest of
        // this call's frames as they are.
        if (!std::isfinite(wet[0][n - 1]) || !std::isfinite(wet[1][n - 1])) {
            saveTank(combs, allPasses);
            reset();
            return;
        }
        i = 0;
#ifdef __SSE2__
        if (stereo) {
            const __m128 gain = _mm_set1_ps(wetGain_);
            for (; i + 4 <= n; i += 4) {
                float* p = block + static_cast<size_t>(i) * 2;
                const __m128 left = _mm_mul_ps(_mm_loadu_ps(wet[0] + i), gain);
                const __m128 right = _mm_mul_ps(_mm_loadu_ps(wet[1] + i), gain);
                // unpacklo and unpackhi interleave left and right back into frame order before
                // adding them to the dry samples.
                _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), _mm_unpacklo_ps(left, right)));
                _mm_storeu_ps(p + 4, _mm_add_ps(_mm_loadu_ps(p + 4), _mm_unpackhi_ps(left, right)));
            }
        }
#endif
        for (; i < n; ++i) {
            float* frame = block + static_cast<size_t>(i) * channels;
            for (uint32_t ch = 0; ch < chans; ++ch)
                frame[ch] += wet[ch & 1u][i] * wetGain_;
        }
        done += n;
    }
    // Keeps positions and filter states for the next call.
    saveTank(combs, allPasses);
}

} // namespace ka::dsp
