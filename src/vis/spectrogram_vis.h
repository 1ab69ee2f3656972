// Scrolling frequency-over-time picture: one column per frame written into an
// 8-bit bitmap whose 256-entry palette fades from the background through blue,
// magenta and yellow to white; a white marker column shows where it writes.
#pragma once

#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QImage>
#include <QVector>

class QPainter;

class TSpectrogram {
public:
    TSpectrogram(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    // Rebuilds the palette and clears.
    void Resize(int width, int height);
    // Writes one column (or, paused, only redraws the marker) and copies the
    // bitmap to target at (x, y).
    void Draw(QPainter* target, const TSpectrumBlock& fft, int x, int y, bool paused);
    // Index 0 everywhere, write column back to 0.
    void Clear();
    void SetBackgroundColor(TColorRef colour);

    TColorRef GetBackgroundColor() const { return m_background; }
    int WriteColumn() const { return m_column; }
    const QImage& Bitmap() const { return m_bitmap; }
    static QVector<QRgb> BuildPalette(TColorRef background);

    int BinStride = 2;

private:
    QImage m_bitmap;
    TColorRef m_background = 0;
    int m_column = 0;
};
