// Test signals and measurements shared by the audio-ext tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kt {

// Interleaved float sine on every channel.
inline std::vector<float> Sine(double freq, double amplitude, int rate, int channels,
                               double seconds) {
    // The frame count is truncated, so 0.5 s at 44100 Hz gives 22050 frames and any fractional
    // frame is dropped.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / rate));
    return out;
}

// A decoder's float samples as 16-bit values (rounded, clamped).
template <class Decoder> std::vector<int16_t> ReadAllInt16(Decoder& d, long block) {
    const int chans = d.format().channels;
    std::vector<int16_t> out;
    // read takes a count in frames, so the buffer holds block frames of chans floats each.
    std::vector<float> buf(static_cast<size_t>(block * chans));
    // The loop ends at the first read that returns zero or a negative count; n frames yield n *
    // chans interleaved samples.
    for (long n; (n = d.read(buf.data(), block)) > 0;)
        for (long i = 0; i < n * chans; ++i)
            out.push_back(static_cast<int16_t>(
                std::lrint(std::clamp(buf[size_t(i)] * 32768.0f, -32768.0f, 32767.0f))));
    return out;
}

// Scales by 32767, so amplitude 1.0 stays in range without clamping; a reader that divides by
// 32768 and a writer that multiplies by 32768 return these samples unchanged.
inline std::vector<int16_t> SineInt16(double freq, double amplitude, int rate, int channels,
                                      double seconds) {
    const std::vector<float> f = Sine(freq, amplitude, rate, channels, seconds);
    std::vector<int16_t> out(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrint(f[i] * 32767));
    return out;
}

// RMS in dB of one channel over frames [from, to).
template <typename T>
double RmsDb(const std::vector<T>& x, int channels, int channel, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    // Stops at `to` or at the end of the vector, whichever comes first, so n counts only the
    // frames actually summed.
    for (size_t i = from; i < to && i * channels + channel < x.size(); ++i, ++n) {
        const double v = x[i * channels + channel];
        sum += v * v;
    }
    // An empty range counts as one frame and the mean square is floored at 1e-30, giving -300 dB
    // instead of -inf. The level is relative to 1: a 16-bit sine of peak 16384 gives about 81.3
    // dB.
    return 10 * std::log10(std::max(sum / std::max<size_t>(n, 1), 1e-30));
}

// Largest absolute value of one channel over frames [from, to); an empty range gives 0.
template <typename T>
double Peak(const std::vector<T>& x, int channels, int channel, size_t from, size_t to) {
    double peak = 0;
    for (size_t i = from; i < to && i * channels + channel < x.size(); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i * channels + channel])));
    return peak;
}

// Frequency from rising zero crossings of one channel (a clean tone).
template <typename T> double ZeroCrossingHz(const std::vector<T>& x, int channels, int rate) {
    // Only channel 0 is examined (index i * channels).
    const size_t frames = x.size() / channels;
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < frames; ++i) {
        const double a = x[(i - 1) * channels], b = x[i * channels];
        if (a < 0 && b >= 0) {
            // Linear interpolation between the two frames: with a = -1 and b = 3 the crossing lies
            // 0.25 past frame i-1.
            const double at = (i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++count;
        }
    }
    // There are count-1 full periods between the first and last crossing. For example, 441
    // crossings spanning 44100 frames at 44100 Hz give 440 Hz. Fewer than two crossings give 0.
    return count > 1 ? (count - 1) * rate / (last - first) : 0;
}

} // namespace kt
