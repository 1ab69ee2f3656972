/*
 * Holds the four renderers at the box's size and routes each Paint to the one chosen by m_style.
 * It fetches a waveform block for styles 0 and 1 and a spectrum block for styles 2 and 3, into
 * buffers kept across frames.
 */
#include "vis/main_visual.h"

#include "audio/kaudio.h"
#include "vis/block_source.h"

#include <QPainter>

#include <algorithm>

TMainVisual::TMainVisual(int width, int height)
    : m_width(width), m_height(height), m_circle(width, height), m_osc(width, height),
      m_spectrum(width, height), m_spectrogram(width, height) {
    m_spectrum.BarWidth = 1;
    m_spectrum.ShowPeaks = true;
    m_circle.Amplitude = height;
    m_circle.SampleStride = 2;
    m_circle.BaseRadius = 22;
    m_osc.Amplitude = height;
    m_osc.SampleStride = 2;
    m_spectrogram.BinStride = 2;
}

void TMainVisual::Resize(int width, int height) {
    m_width = width;
    m_height = height;
    m_circle.Resize(width, height);
    m_circle.Amplitude = height; // the ring swings with the box's height
    // No Amplitude line is needed for the oscilloscope, because its own Resize sets it from the
    // new bitmap height.
    m_osc.Resize(width, height);
    m_spectrum.Resize(width, height);
    m_spectrogram.Resize(width, height);
}

void TMainVisual::SetVisualStyle(int style) {
    // Out-of-range values stick to the ends, so 7 becomes 3 and -1 becomes 0; choosing 3 while
    // already on 3 keeps the spectrogram's history.
    style = std::clamp(style, 0, kStyleCount - 1);
    if (style == 3 && m_style != 3)
        m_spectrogram.Clear();
    m_style = style;
}

void TMainVisual::SetDrawStyle(int style) {
    // The spectrogram has no draw style and is left as it is.
    m_circle.DrawStyle = style;
    m_osc.DrawStyle = style;
    m_spectrum.DrawStyle = style;
}

void TMainVisual::SetBackgroundColor(TColorRef colour) {
    m_circle.BackgroundColor = colour;
    m_osc.BackgroundColor = colour;
    m_spectrum.BackgroundColor = colour;
    m_spectrogram.SetBackgroundColor(colour);
}

void TMainVisual::Paint(QPainter& target, TBlockSource& source, TColorRef skinBackground) {
    const uint32_t state = source.State();
    const bool live = state == ka::ACTIVE_PLAYING || state == ka::ACTIVE_PAUSED;
    // When stopped, the oscilloscope still fetches and draws; every other style only fills the box
    // with the skin colour.
    if (!live && m_style != 1) {
        target.fillRect(0, 0, m_width, m_height, QColor::fromRgb(ToQRgb(skinBackground)));
        return;
    }
    switch (m_style) {
    case 0:
        source.FetchWaveform(m_waveform);
        m_circle.Draw(&target, m_waveform, m_width / 2, m_height / 2);
        break;
    case 1:
        source.FetchWaveform(m_waveform);
        m_osc.Draw(&target, m_waveform, 0, m_height / 2);
        break;
    case 2:
        source.FetchSpectrum(m_fft);
        m_spectrum.Draw(&target, m_fft, 0, 0);
        break;
    // Only style 3 reaches here, since SetVisualStyle clamps to 0..3.
    default:
        source.FetchSpectrum(m_fft);
        m_spectrogram.Draw(&target, m_fft, 0, 0, state == ka::ACTIVE_PAUSED);
        break;
    }
}
