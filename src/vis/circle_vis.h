// The waveform bent into a ring around a centre point.
#pragma once

#include "vis/scanline_table.h"
#include "vis/vis_blocks.h"
#include "vis/vis_colour.h"

#include <QImage>

class QPainter;

class TCircleScope {
public:
    TCircleScope(int width, int height) { Create(width, height); }

    void Create(int width, int height);
    void Resize(int width, int height);
    // One frame from a waveform block; (x, y) is the ring's centre.
    void Draw(QPainter* target, const TWaveformBlock& samples, int x, int y);

    const QImage& Bitmap() const { return m_bitmap; }

    TColorRef BackgroundColor = kBlackRef;
    int BaseRadius = 30;
    int Amplitude = 30;
    TColorRef TraceColor = 0xFFFFFF;
    int DrawStyle = 0; // 0 Line, 1 Fill, 2 Dot
    int SampleStride = 2;

private:
    QImage m_bitmap;
    TScanlineTable m_rows;
};
