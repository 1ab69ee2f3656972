// Frequency bars of the main window's small display, with falling peaks.
#pragma once

#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QImage>

#include <vector>

class QPainter;

class TSpectrum {
public:
    TSpectrum(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    void Resize(int width, int height);
    // One frame from a spectrum block, copied to target at (0, 0).
    void Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y);

    const QImage& Bitmap() const { return m_bitmap; }
    int Peak(int column) const { return m_peak.at(size_t(column)); }
    int Bar(int column) const { return m_bar.at(size_t(column)); }

    TColorRef BackgroundColor = kBlackRef;
    TColorRef TraceColor = 0xFFFFFF;
    TColorRef PeakColor = 0x00FFFF;
    int DrawStyle = 0; // 0 Line, 1 Fill, 2 Dot
    int BarWidth = 1;
    bool ShowPeaks = true;
    int PeakDecay = 1;
    int BarDecay = 3;
    int BinStride = 1; // set by every frame from the width

private:
    static constexpr int kMinColumns = 1049;

    QImage m_bitmap;
    std::vector<int> m_peak;
    std::vector<int> m_bar;
};
