/*
 * Builds the equalizer graph from the band gain table and the pre-amp position, then paints it.
 * EqCurvePoints places 31 points: point 0, point 30 and every third point between them are where
 * the curve passes, and each band's two points are Bézier control points at that band's height.
 * PaintEqGraph joins the points with ten cubic segments and adds the pre-amp line, both scaled at
 * h/36 pixels per gain step.
 */
#include "sound/eq_curve.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ks {

namespace {
// Round to nearest, ties to even (the default floating-point rounding mode).
int RoundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

std::array<QPoint, kCurvePointCount> EqCurvePoints(int w, int h,
                                                   const std::array<int, kBandCount>& gains) {
    std::array<QPoint, kCurvePointCount> pts;
    const int mid = h / 2;
    pts[0] = QPoint(0, mid);
    pts[30] = QPoint(w, mid);
    const double step = w / 10.0;
    // With w = 345 this is RoundEven(2.5) = 2 (ties go to even), so each band's control points sit
    // 2 pixels either side of its centre.
    const int half = RoundEven(w / 345.0 * 2.5);
    for (int i = 0; i < kBandCount; ++i) {
        // Example with w = 345, h = 180 and gain 9 on band 0: centre = 17 + 0 and y = 90 - 5 × 9 =
        // 45.
        const int centre = RoundEven(step / 2) + RoundEven(step * i);
        const int y = RoundEven(mid - h / 36.0 * gains[i]);
        pts[3 * i + 1] = QPoint(centre - half, y);
        pts[3 * i + 2] = QPoint(centre + half, y);
    }
    // Each joint is the midpoint of the left band's right control point and the right band's left
    // one, so neighbouring segments meet without a kink.
    for (int k = 3; k <= 27; k += 3)
        pts[k] =
            QPoint((pts[k - 1].x() + pts[k + 1].x()) / 2, (pts[k - 1].y() + pts[k + 1].y()) / 2);
    return pts;
}

int PreampLineY(int h, int preampPosition) {
    const int mid = h / 2;
    // Uses the same scale as the bands: with h = 180, position -6 gives 90 - 6 × 180 / 36 = 60.
    return RoundEven(mid - (-preampPosition) * h / 36.0);
}

QColor PreampLineColour(QColor accent) {
    constexpr int kWhite = 102;
    // This is an integer blend: a channel of 0 becomes 102, and 255 stays 255.
    auto mix = [](int c) { return (255 * kWhite + c * (255 - kWhite)) / 255; };
    return QColor(mix(accent.red()), mix(accent.green()), mix(accent.blue()));
}

void PaintEqGraph(QPainter& painter, int w, int h, const std::array<int, kBandCount>& gains,
                  int preampPosition, QColor accent) {
    const auto pts = EqCurvePoints(w, h, gains);
    QPainterPath path(pts[0]);
    for (int k = 1; k + 2 < kCurvePointCount; k += 3)
        path.cubicTo(pts[k], pts[k + 1], pts[k + 2]);
    // save and restore leave the caller's pen, brush and render hints as they were before drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 2));
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(PreampLineColour(accent), 1, Qt::DotLine));
    const int y = PreampLineY(h, preampPosition);
    painter.drawLine(0, y, w, y);
    painter.restore();
}

} // namespace ks
