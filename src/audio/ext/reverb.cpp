// Reverb after the Schroeder/Moorer design popularised by Freeverb: eight
// parallel combs with a low-pass in their feedback, then four all-passes, one
// tank per side with slightly different lengths for width. The comb feedback
// is derived from the reverb time (RT60) and the damping from the
// high-frequency ratio, so the parameters mean what their names say.
#include "audio/ext/effects.h"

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
    for (float v : {p.fInGain, p.fReverbMix, p.fReverbTime, p.fHighFreqRTRatio})
        if (!std::isfinite(v))
            return false;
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
    const ReverbParams p = slot_.published();
    std::memcpy(params, &p, sizeof p);
    return true;
}

void Reverb::reset() {
    for (auto& side : combs_)
        for (Line& l : side) {
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
            l.filter = 0;
        }
    for (auto& side : allPasses_)
        for (Line& l : side)
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
}

void Reverb::configure(uint32_t rate) {
    const uint32_t r = std::min(rate, kMaxRate);
    for (int side = 0; side < 2; ++side) {
        const uint32_t spread = side ? kStereoSpread : 0;
        for (int i = 0; i < kCombs; ++i) {
            Line& l = combs_[side][i];
            l.length = std::min<uint32_t>(scaled(kCombTuning[i] + spread, r), l.buffer.size());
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
        const double g = std::pow(10.0, -3.0 * len / (t * rate));
        const double gHigh = std::pow(10.0, -3.0 * len / (tHigh * rate));
        feedback_[i] = static_cast<float>(g);
        const double ratio = g > 0 ? gHigh / g : 1.0;
        dampSum += (1.0 - ratio) / (1.0 + ratio);
    }
    damping_ = static_cast<float>(dampSum / kCombs);
    inGain_ = static_cast<float>(dbToGain(active_.fInGain));
    wetGain_ = active_.fReverbMix <= kSilentMixDb
                   ? 0.0f
                   : static_cast<float>(kWetScale * dbToGain(active_.fReverbMix));
    configuredRate_ = rate;
    dirty_ = false;
}

void Reverb::process(float* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    if (slot_.take(&active_))
        dirty_ = true;
    if (rate == 0 || channels == 0)
        return;
    if (dirty_ || rate != configuredRate_) {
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
    const float tankScale = kTankInput / static_cast<float>(chans);
    float input[kChunk];
    float wet[2][kChunk];
    for (uint32_t done = 0; done < frames;) {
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
                a = _mm_and_ps(a, _mm_cmple_ps(_mm_and_ps(a, signless), largest));
                b = _mm_and_ps(b, _mm_cmple_ps(_mm_and_ps(b, signless), largest));
                a = _mm_mul_ps(a, gain);
                b = _mm_mul_ps(b, gain);
                _mm_storeu_ps(p, a);
                _mm_storeu_ps(p + 4, b);
                const __m128 left = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 right = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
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
        bool healthy = true;
        for (int side = 0; side < 2; ++side) {
            std::fill_n(wet[side], n, 0.0f);
            runCombs(side, input, wet[side], n);
            runAllPasses(side, wet[side], n);
            healthy = healthy && std::isfinite(wet[side][n - 1]);
        }
        if (!healthy) {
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
}

// Four combs side by side: each comb's damping filter is a serial chain, and
// four independent chains keep the CPU busy. With SSE the four run in the
// lanes of one register; every lane does the scalar code's operations in its
// order (no fused multiply-add), so the output is the same to the bit.
void Reverb::runCombs(int side, const float* input, float* out, uint32_t n) {
    const float damp = damping_;
    const float undamp = 1.0f - damp;
    for (int first = 0; first < kCombs; first += 4) {
        float* buf[4];
        uint32_t pos[4], len[4];
        alignas(16) float filter[4];
        alignas(16) float feedback[4];
        for (int k = 0; k < 4; ++k) {
            Line& l = combs_[side][first + k];
            buf[k] = l.buffer.data();
            pos[k] = l.pos;
            len[k] = l.length;
            filter[k] = l.filter;
            feedback[k] = feedback_[first + k];
        }
#ifdef __SSE2__
        const __m128 vDamp = _mm_set1_ps(damp);
        const __m128 vUndamp = _mm_set1_ps(undamp);
        const __m128 vFeedback = _mm_load_ps(feedback);
        __m128 vFilter = _mm_load_ps(filter);
        for (uint32_t i = 0; i < n;) {
            // A stretch in which no line wraps.
            uint32_t run = n - i;
            for (int k = 0; k < 4; ++k)
                run = std::min(run, len[k] - pos[k]);
            float* b0 = buf[0] + pos[0];
            float* b1 = buf[1] + pos[1];
            float* b2 = buf[2] + pos[2];
            float* b3 = buf[3] + pos[3];
            uint32_t j = 0;
            // Four frames at a time: each line's four samples in one load,
            // turned so that a register holds one frame of the four combs.
            // Every slot is read before it is written, as frame by frame.
            for (; j + 4 <= run; j += 4) {
                __m128 r0 = _mm_loadu_ps(b0 + j), r1 = _mm_loadu_ps(b1 + j);
                __m128 r2 = _mm_loadu_ps(b2 + j), r3 = _mm_loadu_ps(b3 + j);
                // The sum over the combs in the scalar order, four frames wide.
                const __m128 acc = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), r0), r1), r2), r3);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                const float* in = input + i + j;
                vFilter = _mm_add_ps(_mm_mul_ps(r0, vUndamp), _mm_mul_ps(vFilter, vDamp));
                __m128 w0 = _mm_add_ps(_mm_set1_ps(in[0]), _mm_mul_ps(vFilter, vFeedback));
                vFilter = _mm_add_ps(_mm_mul_ps(r1, vUndamp), _mm_mul_ps(vFilter, vDamp));
                __m128 w1 = _mm_add_ps(_mm_set1_ps(in[1]), _mm_mul_ps(vFilter, vFeedback));
                vFilter = _mm_add_ps(_mm_mul_ps(r2, vUndamp), _mm_mul_ps(vFilter, vDamp));
                __m128 w2 = _mm_add_ps(_mm_set1_ps(in[2]), _mm_mul_ps(vFilter, vFeedback));
                vFilter = _mm_add_ps(_mm_mul_ps(r3, vUndamp), _mm_mul_ps(vFilter, vDamp));
                __m128 w3 = _mm_add_ps(_mm_set1_ps(in[3]), _mm_mul_ps(vFilter, vFeedback));
                _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
                _mm_storeu_ps(b0 + j, w0);
                _mm_storeu_ps(b1 + j, w1);
                _mm_storeu_ps(b2 + j, w2);
                _mm_storeu_ps(b3 + j, w3);
                float* o = out + i + j;
                _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), acc));
            }
            for (; j < run; ++j) {
                const float y0 = b0[j], y1 = b1[j], y2 = b2[j], y3 = b3[j];
                const __m128 y = _mm_setr_ps(y0, y1, y2, y3);
                vFilter = _mm_add_ps(_mm_mul_ps(y, vUndamp), _mm_mul_ps(vFilter, vDamp));
                alignas(16) float w[4];
                _mm_store_ps(w,
                             _mm_add_ps(_mm_set1_ps(input[i + j]), _mm_mul_ps(vFilter, vFeedback)));
                b0[j] = w[0];
                b1[j] = w[1];
                b2[j] = w[2];
                b3[j] = w[3];
                float acc = 0;
                acc += y0;
                acc += y1;
                acc += y2;
                acc += y3;
                out[i + j] += acc;
            }
            for (int k = 0; k < 4; ++k) {
                pos[k] += run;
                if (pos[k] == len[k])
                    pos[k] = 0;
            }
            i += run;
        }
        _mm_store_ps(filter, vFilter);
#else
        for (uint32_t i = 0; i < n; ++i) {
            float acc = 0;
            for (int k = 0; k < 4; ++k) {
                const float y = buf[k][pos[k]];
                filter[k] = y * undamp + filter[k] * damp;
                buf[k][pos[k]] = input[i] + filter[k] * feedback[k];
                pos[k] = pos[k] + 1 == len[k] ? 0 : pos[k] + 1;
                acc += y;
            }
            out[i] += acc;
        }
#endif
        for (int k = 0; k < 4; ++k) {
            Line& l = combs_[side][first + k];
            l.pos = pos[k];
            l.filter = flushTiny(filter[k]);
        }
    }
}

// Within a stretch where the line does not wrap, every frame reads and
// writes its own slot only (the line is longer than the stretch), so four
// frames go at once; the operations per sample are the scalar ones.
void Reverb::runAllPasses(int side, float* io, uint32_t n) {
    for (int a = 0; a < kAllPasses; ++a) {
        Line& l = allPasses_[side][a];
        float* buf = l.buffer.data();
        uint32_t pos = l.pos;
        const uint32_t len = l.length;
        for (uint32_t i = 0; i < n;) {
            const uint32_t run = std::min(n - i, len - pos);
            float* b = buf + pos;
            float* x = io + i;
            uint32_t j = 0;
#ifdef __SSE2__
            const __m128 half = _mm_set1_ps(0.5f);
            for (; j + 4 <= run; j += 4) {
                const __m128 buffered = _mm_loadu_ps(b + j);
                const __m128 in = _mm_loadu_ps(x + j);
                _mm_storeu_ps(b + j, _mm_add_ps(in, _mm_mul_ps(buffered, half)));
                _mm_storeu_ps(x + j, _mm_sub_ps(buffered, in));
            }
#endif
            for (; j < run; ++j) {
                const float buffered = b[j];
                const float in = x[j];
                b[j] = in + buffered * 0.5f;
                x[j] = buffered - in;
            }
            pos += run;
            if (pos == len)
                pos = 0;
            i += run;
        }
        l.pos = pos;
    }
}

} // namespace ka::dsp
