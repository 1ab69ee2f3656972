// Small drawing helpers shared by the renderers.
#pragma once

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// A pixel outside the bitmap is ignored, as a device context would.
inline void SetPixelSafe(QImage& image, int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | colour;
}

// A rectangle filled in one opaque colour, clipped to the bitmap, as an
// unsmoothed painter's fillRect would.
inline void FillRectSafe(QImage& image, int x, int y, int w, int h, QRgb colour) {
    const int left = std::max(x, 0), right = std::min(x + w, image.width());
    const int top = std::max(y, 0), bottom = std::min(y + h, image.height());
    for (int row = top; row < bottom; ++row)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(row)) + left, std::max(right - left, 0),
                    0xFF000000u | colour);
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

// Whether `part` of a 32-bit image holds the pixels of `picture`.
inline bool SamePixels(const QImage& image, const QRect& part, const QImage& picture) {
    if (picture.size() != part.size() || picture.format() != image.format())
        return false;
    const size_t bytes = size_t(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        if (std::memcmp(image.constScanLine(part.y() + y) + size_t(part.x()) * 4,
                        picture.constScanLine(y), bytes) != 0)
            return false;
    return true;
}

// The pixels of a 32-bit picture into an image of the same format at `at`.
inline void CopyPixels(const QImage& picture, QImage& image, QPoint at) {
    const size_t bytes = size_t(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.scanLine(at.y() + y) + size_t(at.x()) * 4, picture.constScanLine(y),
                    bytes);
}

// The one copy of a finished frame to its target (none in tests and benches).
inline void CopyToTarget(QPainter* target, const QImage& image, int x, int y) {
    if (target)
        target->drawImage(x, y, image);
}
