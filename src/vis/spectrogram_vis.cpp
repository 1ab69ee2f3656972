/*
 * Writes one column of levels per Draw into an 8-bit indexed bitmap and copies the bitmap out.
 * Resize and SetBackgroundColor rebuild the colour table from the background and then call Clear.
 * Clear sets every pixel to index 0, which is the background itself, and restarts writing at
 * column 0.
 */
#include "vis/spectrogram_vis.h"

#include "vis/vis_paint.h"

#include <algorithm>
#include <cmath>

// Index 0 is exactly the background and index 255 is white. At i = 63 the first quarter reaches
// (0, 0, 255), which is where the blue-to-magenta ramp begins.
QVector<QRgb> TSpectrogram::BuildPalette(TColorRef background) {
    const int r = RedOf(background);
    const int g = GreenOf(background);
    const int b = BlueOf(background);
    QVector<QRgb> palette(256);
    for (int i = 0; i < 64; ++i) {
        palette[i] =
            qRgb(std::max(0, r - RoundEven(i * r / 63.0)), std::max(0, g - RoundEven(i * g / 63.0)),
                 std::min(255, b + RoundEven(i * (255 - b) / 63.0)));
        palette[64 + i] = qRgb(4 * i, 0, 255);
        palette[128 + i] = qRgb(255, 4 * i, 252 - 4 * i);
        palette[192 + i] = qRgb(255, 255, std::min(4 * i + 4, 255));
    }
    return palette;
}

void TSpectrogram::Create(int width, int height) {
    m_background = 0;
    BinStride = 2;
    Resize(width, height);
}

void TSpectrogram::Resize(int width, int height) {
    m_bitmap = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_Indexed8);
    m_bitmap.setColorTable(BuildPalette(m_background));
    Clear();
}

void TSpectrogram::Clear() {
    if (!m_bitmap.isNull())
        m_bitmap.fill(0);
    m_column = 0;
}

void TSpectrogram::SetBackgroundColor(TColorRef colour) {
    m_background = colour;
    m_bitmap.setColorTable(BuildPalette(m_background));
    Clear();
}

void TSpectrogram::Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y, bool paused) {
    const int w = m_bitmap.width();
    const int h = m_bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    const int c = std::clamp(m_column, 0, w - 1);
    // When not paused, m_column moves to the next column and wraps from w - 1 to 0, so the 255
    // written there marks the column the next frame fills. When paused, m_column stays c and the
    // marker overwrites the level just written.
    if (!paused)
        m_column = (c + 1) % w;
    const size_t stride = size_t(std::max(BinStride, 0));
    for (int r = 0; r < h; ++r) {
        const double level = std::sqrt(double(fft.Magnitude(size_t(r) * stride))) * 3.0 * 255.0;
        const int v = std::min(TruncClamped(level), 255);
        uchar* row = m_bitmap.scanLine(r);
        row[c] = uchar(v);
        row[m_column] = 255;
    }
    CopyToTarget(target, m_bitmap, x, y);
}
