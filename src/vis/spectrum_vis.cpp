/*
 * Redraws the whole bitmap on every Draw: it fills with the background, then for each column reads
 * one bin, lets that column's peak and bar follow it, and draws by DrawStyle. m_peak and m_bar
 * carry levels between frames. Resize zeroes them and sizes them to the larger of the width and
 * kMinColumns, so column indices below the width stay inside them.
 */
#include "vis/spectrum_vis.h"

#include "vis/vis_paint.h"

#include <algorithm>

void TSpectrum::Create(int width, int height) {
    BackgroundColor = kBlackRef;
    TraceColor = 0xFFFFFF;
    PeakColor = 0x00FFFF;
    DrawStyle = 0;
    BarWidth = 1;
    ShowPeaks = true;
    PeakDecay = 1;
    BarDecay = 3;
    Resize(width, height);
}

void TSpectrum::Resize(int width, int height) {
    m_bitmap = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    m_bitmap.fill(0xFF000000u);
    // Room for every column of the widest display (and of this one).
    const size_t columns = size_t(std::max(kMinColumns, width));
    m_peak.assign(columns, 0);
    m_bar.assign(columns, 0);
}

namespace {

// A value falls by its decay when the new one is lower, never below 0.
int FollowValue(int current, int v, int decay) {
    if (v >= current)
        return v;
    return std::max(current - decay, 0);
}

} // namespace

void TSpectrum::Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y) {
    const int w = m_bitmap.width();
    const int h = m_bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    m_bitmap.fill(ToQRgb(BackgroundColor));
    // The stride is derived from the width every frame: a 205-pixel bitmap reads every 5th bin.
    BinStride = RoundEven(1025.0 / w);

    const QRgb trace = ToQRgb(TraceColor);
    const QRgb peakColour = ToQRgb(PeakColor);
    QPainter p(&m_bitmap);
    PreparePlainPainter(p, trace);
    for (int i = 0; i < w; ++i) {
        // Magnitudes are scaled by 500 into pixels; a level above the height is set to h - 2.
        int v = TruncClamped(double(fft.Magnitude(size_t(i) * size_t(BinStride))) * 500.0);
        if (v > h)
            v = h - 2;
        m_peak[size_t(i)] = FollowValue(m_peak[size_t(i)], v, PeakDecay);
        m_bar[size_t(i)] = FollowValue(m_bar[size_t(i)], v, BarDecay);
        const int peak = m_peak[size_t(i)];
        const int bar = m_bar[size_t(i)];
        switch (DrawStyle) {
        case 0: {
            // Columns step BarWidth + 1 pixels, so with BarWidth 3, column 10 starts at x + 40.
            // Columns whose left edge reaches the width draw nothing, but their peak and bar still
            // follow.
            const int left = x + i * (BarWidth + 1);
            if (left >= w)
                break; // columns past the bitmap draw nothing
            if (ShowPeaks && BarWidth > 0)
                p.fillRect(left, y + h - peak, BarWidth, 1, QColor::fromRgb(peakColour));
            if (bar > 0 && BarWidth > 0)
                p.fillRect(left, y + h - bar, BarWidth, bar, QColor::fromRgb(trace));
            break;
        }
        case 1:
            // The vertical line stops short of its end point, as a device
            // context draws it.
            for (int row = y + h; row > y + h - bar; --row)
                SetPixelSafe(m_bitmap, x + i, row, trace);
            if (ShowPeaks)
                SetPixelSafe(m_bitmap, x + i, y + h - peak, peakColour);
            break;
        default:
            // Any other style draws only the peak dot, even when ShowPeaks is false.
            SetPixelSafe(m_bitmap, x + i, y + h - peak, peakColour);
            break;
        }
    }
    p.end();
    CopyToTarget(target, m_bitmap, 0, 0);
}
