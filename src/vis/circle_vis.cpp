/*
 * Draws one frame of the ring scope: each of 256 points lies at an angle around the centre, at
 * BaseRadius plus the summed channels' swing, and is dotted, outlined or filled on a private
 * bitmap that is then smoothed and copied to the target's top-left corner.
 */
#include "vis/circle_vis.h"

#include "vis/pixel_lines.h"
#include "vis/vis_paint.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>

void TCircleScope::Create(int width, int height) {
    BackgroundColor = kBlackRef;
    BaseRadius = 30;
    Amplitude = 30;
    TraceColor = 0xFFFFFF;
    DrawStyle = 0;
    SampleStride = 2;
    Resize(width, height);
}

// Every new bitmap starts black, and m_rows is built again from it because Draw hands both to
// SmoothPass together.
void TCircleScope::Resize(int width, int height) {
    m_bitmap = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    m_bitmap.fill(0xFF000000u);
    m_rows.Build(m_bitmap);
}

void TCircleScope::Draw(QPainter* target, const TWaveformBlock& samples, int x, int y) {
    if (m_bitmap.isNull())
        return;
    m_bitmap.fill(ToQRgb(BackgroundColor));
    const QRgb trace = ToQRgb(TraceColor);
    // A negative stride counts as zero, so every point then reads frame 0.
    const size_t stride = size_t(std::max(SampleStride, 0));

    std::array<QPoint, 256> points;
    for (int i = 0; i < 256; ++i) {
        const double angle = i / 255.0 * 6.353;
        const size_t frame = size_t(i) * stride;
        const int s = int(samples.Left(frame)) + int(samples.Right(frame));
        const int radius = TruncClamped(s / 131070.0 * Amplitude) + BaseRadius;
        // Sine gives x and cosine y, so point 0 (angle 0) sits radius pixels straight below the
        // centre.
        points[size_t(i)] = QPoint(x + TruncClamped(std::sin(angle) * radius),
                                   y + TruncClamped(std::cos(angle) * radius));
        if (DrawStyle == 2)
            SetPixelSafe(m_bitmap, points[size_t(i)].x(), points[size_t(i)].y(), trace);
    }
    if (DrawStyle != 2) {
        points[255] = points[0]; // close the ring
        if (DrawStyle == 1) {
            QPainter p(&m_bitmap);
            PreparePlainPainter(p, trace);
            p.drawPolygon(points.data(), int(points.size()));
        } else {
            DrawPixelPolyline(m_bitmap, points.data(), int(points.size()), trace);
        }
    }
    SmoothPass(m_bitmap, m_rows);
    CopyToTarget(target, m_bitmap, 0, 0);
}
