// Sample-rate conversion on a channel's decoding thread, with libsoxr.
//
// Why soxr: it is the converter FFmpeg itself offers as its best engine (the
// library is already in the process through libswresample), its 20-bit
// "high quality" setting keeps aliasing and imaging far below 16-bit
// resolution at a fraction of a sinc converter's cost, and its variable-rate
// mode changes the ratio smoothly while playing (slew), which the
// sample-rate slider needs. A channel starts with the fixed-ratio converter
// (or none at all when the rates match: a neutral stage costs nothing) and
// moves to the variable-rate one the first time its rate attribute moves
// away from the file's rate.
#pragma once

#include <cstddef>
#include <vector>

struct soxr;

namespace ka {

class Resampler {
public:
    explicit Resampler(int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Input rate (the file's rate or the rate attribute) and device rate.
    // `nativeRate` is the file's own rate: other input rates need the
    // variable-rate converter.
    void setRates(double inRate, double outRate, double nativeRate);
    // True while input passes through unchanged (equal rates, fixed mode).
    bool passThrough() const { return soxr_ == nullptr; }
    // Input frames per output frame.
    double ratio() const { return in_ / out_; }

    // Converts `frames` input frames (nullptr/0 at the end of the source:
    // drains what the filter holds) and appends the output to `out`.
    void process(const float* in, size_t frames, std::vector<float>& out);
    // Forgets buffered input (after a seek).
    void reset();
    // Output frames still held inside the converter.
    double delayFrames() const;

private:
    void create(bool variable);

    const int channels_;
    double in_ = 1, out_ = 1, native_ = 1;
    bool variable_ = false;
    soxr* soxr_ = nullptr;
};

} // namespace ka
