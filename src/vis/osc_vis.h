// The waveform as one trace around a zero line.
#pragma once

#include "vis/scanline_table.h"
#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QImage>

class QPainter;

class TOscilloscope {
public:
    TOscilloscope(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    // Also sets Amplitude to the new height.
    void Resize(int width, int height);
    // One frame from a waveform block; y is the zero line.
    void Draw(QPainter* target, const TWaveformBlock& samples, int x, int y);

    const QImage& Bitmap() const { return m_bitmap; }

    TColorRef BackgroundColor = kBlackRef;
    int Amplitude = 50;
    TColorRef TraceColor = 0xFFFFFF;
    int DrawStyle = 0; // 0 Line, 1 Fill, 2 Dot
    int SampleStride = 1;

private:
    void NewBitmap(int width, int height);

    QImage m_bitmap;
    TScanlineTable m_rows;
};
