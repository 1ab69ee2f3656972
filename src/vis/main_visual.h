// The main window's small visual box: four renderers behind one style number
// (0 circle scope, 1 oscilloscope, 2 spectrum, 3 spectrogram). The owner
// repaints it on its 33 ms title timer and calls Paint from its paint handler.
#pragma once

#include "vis/circle_vis.h"
#include "vis/osc_vis.h"
#include "vis/spectrogram_vis.h"
#include "vis/spectrum_vis.h"

class QPainter;
class TBlockSource;

class TMainVisual {
public:
    static constexpr int kStyleCount = 4;

    TMainVisual(int width, int height);

    void Resize(int width, int height);
    int VisualStyle() const { return m_style; }
    // Clamped to 0..3; entering the spectrogram clears it.
    void SetVisualStyle(int style);
    // Click on the box: 0 -> 1 -> 2 -> 3 -> 0.
    void CycleStyle() { SetVisualStyle((m_style + 1) % kStyleCount); }
    // Stop: the spectrogram starts afresh.
    void ClearSpectrogram() { m_spectrogram.Clear(); }

    // One frame: with nothing playing or paused only the background shows
    // (except the oscilloscope, which draws the flat trace of silence).
    void Paint(QPainter& target, TBlockSource& source, TColorRef skinBackground);

    // Options: colours and style of all four at once.
    void SetDrawStyle(int style);
    void SetBackgroundColor(TColorRef colour);

    TCircleScope& Circle() { return m_circle; }
    TOscilloscope& Oscilloscope() { return m_osc; }
    TSpectrum& Spectrum() { return m_spectrum; }
    TSpectrogram& Spectrogram() { return m_spectrogram; }

private:
    int m_width;
    int m_height;
    int m_style = 1;
    TCircleScope m_circle;
    TOscilloscope m_osc;
    TSpectrum m_spectrum;
    TSpectrogram m_spectrogram;
    TWaveformBlock m_waveform;
    TSpectrumBlock m_fft;
};
