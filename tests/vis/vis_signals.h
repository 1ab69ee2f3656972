// Synthetic data blocks: what a channel playing a sine would hand the renderers.
#pragma once

#include "vis/vis_blocks.h"

#include <QImage>

// A sine of freq Hz at rate Hz; each channel has its own peak amplitude.
TWaveformBlock SineWaveform(double freq, double rate, int leftPeak, int rightPeak);
// Magnitudes of a 2048-point Hann-windowed FFT of a sine of the given peak
// amplitude (1.0 = full scale), scaled like the audio library's (a full-scale
// sine peaks near 0.5).
TSpectrumBlock SineSpectrum(double freq, double rate, double peak);
// FFT bin a frequency falls in.
double FrequencyBin(double freq, double rate);

// Brightness (sum of red, green and blue) of a pixel.
int Brightness(const QImage& image, int x, int y);
// Row of the brightest pixel of a column within [top, bottom), -1 when the
// column is all background (brightness 0).
int BrightestRow(const QImage& image, int x, int top, int bottom);
