// Small drawing helpers shared by the renderers.
#pragma once

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

// A pixel outside the bitmap is ignored, as a device context would.
inline void SetPixelSafe(QImage& image, int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | colour;
}

// Truncation toward zero that never overflows (huge or missing values clamp).
inline int TruncClamped(double v) {
    if (!(v == v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max() / 2))
        return std::numeric_limits<int>::max() / 2;
    if (v <= double(std::numeric_limits<int>::min() / 2))
        return std::numeric_limits<int>::min() / 2;
    return int(v);
}

// Round to nearest, ties to even.
inline int RoundEven(double v) {
    return TruncClamped(std::nearbyint(v));
}

// A painter on a bitmap with one-pixel lines and no smoothing, like a plain
// device context.
inline void PreparePlainPainter(QPainter& p, QRgb colour) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(colour), 0));
    p.setBrush(QColor::fromRgb(colour));
}

// The one copy of a finished frame to its target (none in tests and benches).
inline void CopyToTarget(QPainter* target, const QImage& image, int x, int y) {
    if (target)
        target->drawImage(x, y, image);
}
