/*
 * Wraps a libsoxr converter for interleaved float frames. setRates picks one of three modes: no
 * converter when the rates are equal, a fixed-ratio one, or a variable-rate one once the input
 * rate departs from the native rate. Once variable, it stays variable, and later rate changes only
 * glide the ratio. process() calls soxr_process repeatedly until the input is used up and the
 * output is drained.
 */
#include "audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {
// The variable-rate converter may run up to this ratio either way.
constexpr double kMaxVariableRatio = 8.0;
// Frames over which a ratio change is spread (no click when the slider moves).
constexpr size_t kSlew = 2048;
} // namespace

Resampler::Resampler(int channels) : channels_(std::max(1, channels)) {}

Resampler::~Resampler() {
    if (soxr_ != nullptr)
        soxr_delete(soxr_);
}

void Resampler::create(bool variable) {
    if (soxr_ != nullptr)
        soxr_delete(soxr_);
    soxr_ = nullptr;
    variable_ = variable;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, variable ? SOXR_VR : 0);
    soxr_error_t error = nullptr;
    if (variable) {
        // The variable converter is built for the extreme 8:1 ratio, then set to the real ratio
        // with no glide. The ratio is clamped to [1/8, 8], e.g. 96000/8000 = 12 becomes 8.
        soxr_ = soxr_create(kMaxVariableRatio, 1, unsigned(channels_), &error, &io, &q, nullptr);
        if (soxr_ != nullptr && error == nullptr)
            soxr_set_io_ratio(soxr_,
                              std::clamp(in_ / out_, 1 / kMaxVariableRatio, kMaxVariableRatio), 0);
    } else {
        soxr_ = soxr_create(in_, out_, unsigned(channels_), &error, &io, &q, nullptr);
    }
    // After any error the converter is dropped, so the stage passes input through.
    if (error != nullptr && soxr_ != nullptr) {
        soxr_delete(soxr_);
        soxr_ = nullptr;
    }
}

void Resampler::setRates(double inRate, double outRate, double nativeRate) {
    if (!(inRate > 0) || !(outRate > 0))
        return;
    const bool same = inRate == in_ && outRate == out_ && nativeRate == native_;
    // Repeating the same rates changes nothing while a converter exists or the rates match. If
    // converter creation failed earlier, the call tries again.
    if (same && (soxr_ != nullptr || in_ == out_))
        return;
    in_ = inRate;
    out_ = outRate;
    native_ = nativeRate;
    // Glides to the new ratio over kSlew output frames, even if the rate goes back to native.
    if (variable_ && soxr_ != nullptr) {
        soxr_set_io_ratio(soxr_, std::clamp(in_ / out_, 1 / kMaxVariableRatio, kMaxVariableRatio),
                          kSlew);
        return;
    }
    // The tolerance keeps float noise in a rate from switching to variable mode.
    if (std::fabs(inRate - nativeRate) > 1e-6) {
        create(true); // the slider moved: from now on the ratio glides
        return;
    }
    if (inRate == outRate) {
        if (soxr_ != nullptr)
            soxr_delete(soxr_);
        soxr_ = nullptr;
        return;
    }
    create(false);
}

void Resampler::process(const float* in, size_t frames, std::vector<float>& out) {
    const size_t chans = size_t(channels_);
    if (soxr_ == nullptr) {
        if (in != nullptr)
            out.insert(out.end(), in, in + frames * chans);
        return;
    }
    // In variable mode the output room is sized for the worst ratio, 8.
    const double ratio = variable_ ? kMaxVariableRatio : out_ / in_;
    // Example: 1000 frames at 48000/44100 ≈ 1.088 give 1000 * 1.088 * 1.1 + 1024 ≈ 2221 frames of
    // room.
    const size_t room = size_t(double(frames) * std::max(ratio, 1.0 / ratio) * 1.1) + 1024;
    size_t base = out.size();
    size_t consumed = 0;
    for (int pass = 0; pass < 64; ++pass) {
        out.resize(base + room * chans);
        size_t done = 0, used = 0;
        const float* from = in != nullptr ? in + consumed * chans : nullptr;
        // A null input with length 0 tells soxr the input has ended, so it flushes what it holds.
        soxr_process(soxr_, from, in != nullptr ? frames - consumed : 0, &used, out.data() + base,
                     room, &done);
        consumed += used;
        base += done * chans;
        out.resize(base);
        // More output may wait: go on while the filter keeps giving.
        if (in != nullptr ? consumed >= frames && done < room : done == 0)
            break;
    }
}

void Resampler::reset() {
    if (soxr_ != nullptr)
        soxr_clear(soxr_);
    // Sets the current ratio again at once, with no glide.
    if (variable_ && soxr_ != nullptr)
        soxr_set_io_ratio(soxr_, std::clamp(in_ / out_, 1 / kMaxVariableRatio, kMaxVariableRatio),
                          0);
}

double Resampler::delayFrames() const {
    // Zero while input passes through.
    return soxr_ != nullptr ? soxr_delay(soxr_) : 0.0;
}

} // namespace ka
