/*
 * Draws the oscilloscope: 256 points spread across the bitmap's width, each offset from the zero
 * line by the mean of the two channels, are dotted, outlined or filled, then smoothed and copied
 * to the target's top-left corner. Resize ties Amplitude to the height, so the swing scales with
 * the box.
 */
#include "vis/osc_vis.h"

#include "vis/pixel_lines.h"
#include "vis/vis_paint.h"

#include <QPoint>

#include <algorithm>
#include <array>

void TOscilloscope::Create(int width, int height) {
    BackgroundColor = kBlackRef;
    Amplitude = 50;
    TraceColor = 0xFFFFFF;
    DrawStyle = 0;
    SampleStride = 1;
    NewBitmap(width, height);
}

void TOscilloscope::Resize(int width, int height) {
    NewBitmap(width, height);
    Amplitude = m_bitmap.height();
}

void TOscilloscope::NewBitmap(int width, int height) {
    m_bitmap = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    m_bitmap.fill(0xFF000000u);
    m_rows.Build(m_bitmap);
}

void TOscilloscope::Draw(QPainter* target, const TWaveformBlock& samples, int x, int y) {
    if (m_bitmap.isNull())
        return;
    m_bitmap.fill(ToQRgb(BackgroundColor));
    const QRgb trace = ToQRgb(TraceColor);
    const int w = m_bitmap.width();
    const double step = w / 256.0;
    // Point i reads frame i * stride: with stride 1 the points read frames 0..255, and with 2
    // frames 0..510; a negative stride reads frame 0 throughout.
    const size_t stride = size_t(std::max(SampleStride, 0));

    if (DrawStyle == 1)
        DrawPixelLine(m_bitmap, QPoint(x, y), QPoint(x + w, y), trace);
    std::array<QPoint, 256> points;
    for (int i = 0; i < 256; ++i) {
        const size_t frame = size_t(i) * stride;
        const int s = int(samples.Left(frame)) + int(samples.Right(frame));
        // Dividing the sum by 131070 gives the mean of the two samples over 65535, times
        // Amplitude.
        const int v = TruncClamped(s / 131070.0 * Amplitude);
        const int px = x + RoundEven(i * step);
        if (DrawStyle == 2)
            SetPixelSafe(m_bitmap, px, y + v, trace);
        // In Fill style the first and last points sit on the zero line, so the polygon closes
        // along it.
        const bool onZeroLine = DrawStyle == 1 && (i == 0 || i == 255);
        points[size_t(i)] = QPoint(px, onZeroLine ? y : y + v);
    }
    if (DrawStyle == 1) {
        // Only the filled shape still needs a painter.
        QPainter p(&m_bitmap);
        PreparePlainPainter(p, trace);
        p.drawPolygon(points.data(), int(points.size()));
    } else if (DrawStyle == 0) {
        DrawPixelPolyline(m_bitmap, points.data(), int(points.size()), trace);
    }
    SmoothPass(m_bitmap, m_rows);
    CopyToTarget(target, m_bitmap, 0, 0);
}
