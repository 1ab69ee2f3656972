/*
 * Builds synthetic sine inputs for the renderer tests and reads pixels back from the pictures they
 * draw. SineWaveform and SineSpectrum compute a tone directly, without the audio library, so a
 * test can predict where a trace or bar must land. FrequencyBin gives the bin that SineSpectrum
 * peaks at, and BrightestRow, through Brightness, finds the drawn trace in one column.
 */
#include "vis_signals.h"

#include <cmath>
#include <complex>
#include <numbers>

TWaveformBlock SineWaveform(double freq, double rate, int leftPeak, int rightPeak) {
    TWaveformBlock block;
    // Both channels share one phase and differ only in amplitude; lround rounds to the nearest
    // sample value.
    for (size_t i = 0; i < 2112 / 4; ++i) {
        const double s = std::sin(2 * std::numbers::pi * freq * double(i) / rate);
        block.SetFrame(i, int16_t(std::lround(s * leftPeak)), int16_t(std::lround(s * rightPeak)));
    }
    return block;
}

TSpectrumBlock SineSpectrum(double freq, double rate, double peak) {
    constexpr int n = 2048;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // The symmetric window spans n - 1, so its ends are both zero.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        x[size_t(i)] = peak * std::sin(2 * std::numbers::pi * freq * i / rate) * hann;
    }
    TSpectrumBlock block;
    // A direct DFT over the first 1024 bins, about two million terms per call; the factor 2 / n
    // turns a sum into the sine's amplitude, and the window halves it.
    for (int k = 0; k < 1024; ++k) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i)
            sum += x[size_t(i)] * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
        block.bins[size_t(k)] = float(std::abs(sum) * 2.0 / n);
    }
    return block;
}

double FrequencyBin(double freq, double rate) {
    // For example, 1000 Hz at 44100 Hz gives 46.4, between bins 46 and 47.
    return freq * 2048.0 / rate;
}

int Brightness(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    // Ranges from 0 for black to 765 for white.
    return qRed(p) + qGreen(p) + qBlue(p);
}

int BrightestRow(const QImage& image, int x, int top, int bottom) {
    int best = -1;
    int bestValue = 0;
    for (int y = top; y < bottom; ++y) {
        const int v = Brightness(image, x, y);
        // Strictly greater, so ties keep the topmost row, and a zero pixel never wins; an empty
        // range also returns -1.
        if (v > bestValue) {
            bestValue = v;
            best = y;
        }
    }
    return best;
}
