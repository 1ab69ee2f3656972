#include "vis/pixel_lines.h"

#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

// How Qt's raster engine walks such a line, which this follows rule for rule:
// - the ends are clipped in floating point to the bitmap grown by one pixel on
//   each side, then truncated to 1/64 pixel;
// - the segment is walked along its longer axis, one pixel per whole step
//   (ends rounded half up), the other axis in 16.16 fixed point;
// - an open polyline and a line get half a pixel more at their free ends, as
//   does a segment that turns back along the axis of the one before;
// - where segments meet, the pixel the last one set is not set again, a
//   corner that would leave a gap gets its pixel, and a segment that follows
//   one with the same heading but a pixel off is shifted half a step;
// - a ring (last point on the first) starts as if its closing segment had
//   just been drawn.
namespace {

constexpr int kNone = std::numeric_limits<int>::min(); // no pixel set before

enum : int { kCapBegin = 1, kCapEnd = 2 };

enum : int { kNoHeading = 0, kDown = 1, kUp = 2, kRight = 4, kLeft = 8 };
constexpr int kVertical = kDown | kUp;
constexpr int kHorizontal = kRight | kLeft;

struct TCell {
    int x, y;
    bool operator==(const TCell&) const = default;
};

int SwapCaps(int caps) {
    return ((caps & kCapBegin) ? kCapEnd : 0) | ((caps & kCapEnd) ? kCapBegin : 0);
}

// Pixels to 1/64 pixel, truncated toward zero.
int ToSixtyFourths(double v) {
    return int(v * 64.0);
}

class TLineWalker {
public:
    TLineWalker(QImage& image, QRgb colour)
        : m_pixels(reinterpret_cast<uint32_t*>(image.bits())),
          m_stride(size_t(image.bytesPerLine()) / 4), m_width(image.width()),
          m_height(image.height()), m_colour(0xFF000000u | colour), m_left(-1.0),
          m_right(image.width() + 1.0), m_top(-1.0), m_bottom(image.height() + 1.0) {}

    void Plot(int x, int y) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[size_t(y) * m_stride + size_t(x)] = m_colour;
    }

    // With `draw` false only the end pixel and heading are found.
    void Segment(QPoint from, QPoint to, int caps, bool draw) {
        if (InGrownBitmap(from) && InGrownBitmap(to)) {
            // Nothing to clip, and the ends in 1/64 pixel are whole pixels
            // times 64: the same walk without the floating point.
            const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
            if (dx < dy)
                Walk<true, true>(from.y() * 64, from.x() * 64, to.y() * 64, to.x() * 64, caps,
                                 draw);
            else if (dx != 0)
                Walk<false, true>(from.x() * 64, from.y() * 64, to.x() * 64, to.y() * 64, caps,
                                  draw);
            return;
        }
        double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
        if (ClippedAway(x1, y1, x2, y2))
            return;
        const int fx1 = ToSixtyFourths(x1), fy1 = ToSixtyFourths(y1);
        const int fx2 = ToSixtyFourths(x2), fy2 = ToSixtyFourths(y2);
        const int dx = std::abs(fx2 - fx1), dy = std::abs(fy2 - fy1);
        if (dx < dy)
            Walk<true, false>(fy1, fx1, fy2, fx2, caps, draw);
        else if (dx != 0)
            Walk<false, false>(fx1, fy1, fx2, fy2, caps, draw);
    }

private:
    template <bool Steep> static TCell Cell(int major, int64_t minor16) {
        const int minor = int(minor16 >> 16);
        return Steep ? TCell{minor, major} : TCell{major, minor};
    }

    // A whole-pixel point within the clip rectangle (the bitmap grown by one).
    bool InGrownBitmap(QPoint p) const {
        return p.x() >= -1 && p.y() >= -1 && p.x() <= m_width + 1 && p.y() <= m_height + 1;
    }

    // The minor axis's 16.16 advance per major pixel, truncated toward zero:
    // (minor 1/64ths) * 65536 / (major 1/64ths), major positive.
    template <bool Whole> static int64_t Step(int minor, int major) {
        if constexpr (Whole) {
            // Both are multiples of 64, and the quotient is the same without
            // them; a scope's short segments are mostly straight or diagonal.
            minor /= 64;
            major /= 64;
            if (minor == 0)
                return 0;
            if (minor == major || minor == -major)
                return minor == major ? 65536 : -65536;
            if (minor < 32768 && minor > -32768)
                return (minor * 65536) / major;
        }
        return int64_t(minor) * 65536 / major;
    }

    // Ends of the segment in 1/64 pixel along its major and minor axis; Whole
    // when they are whole pixels.
    template <bool Steep, bool Whole>
    void Walk(int major1, int minor1, int major2, int minor2, int caps, bool draw) {
        int heading = Steep ? kDown : kRight;
        const bool backward = major1 > major2;
        if (backward) {
            std::swap(major1, major2);
            std::swap(minor1, minor2);
            caps = SwapCaps(caps);
            heading = Steep ? kUp : kLeft;
        }
        const int64_t step = Step<Whole>(minor2 - minor1, major2 - major1);
        int64_t minor = int64_t(minor1) * 1024;
        if ((m_lastHeading ^ (Steep ? kVertical : kHorizontal)) == heading)
            caps |= backward ? kCapEnd : kCapBegin;
        if (caps & kCapBegin) {
            major1 -= 32;
            minor -= step >> 1;
        }
        if (caps & kCapEnd)
            major2 += 32;
        int at = (major1 + 32) >> 6;
        int end = (major2 + 32) >> 6; // one past the last pixel
        // The half-pixel cap must not move the start past the last pixel set.
        if ((caps & kCapBegin) && (Steep ? m_last.y : m_last.x) == at + 1)
            ++at;
        if (at == end)
            return;
        const int bias = step > 0 ? 32 : 0;
        minor += int64_t(at * 64 + bias - major1) * step >> 6;

        TCell first = Cell<Steep>(at, minor);
        TCell last = Cell<Steep>(end - 1, minor + (end - at - 1) * step);
        if (backward)
            std::swap(first, last);
        const bool nearAxis = std::abs(step) < (1 << 14);
        if (m_last.x != kNone) {
            const int jumpX = std::abs(m_last.x - first.x);
            const int jumpY = std::abs(m_last.y - first.y);
            if (first == m_last) {
                // Set already by the segment before.
                if (backward) {
                    --end;
                } else {
                    ++at;
                    minor += step;
                }
            } else if (m_lastHeading != heading &&
                       ((nearAxis && m_lastNearAxis && jumpX != 0 && jumpY != 0) || jumpX > 1 ||
                        jumpY > 1)) {
                // A corner that would leave a gap.
                if (backward) {
                    ++end;
                } else {
                    --at;
                    minor -= step;
                }
            } else if (m_lastHeading == heading && jumpX <= 1 && jumpY > 1) {
                minor += step >> 1;
                const int64_t lastMinor = backward ? minor : minor + (end - at - 1) * step;
                (Steep ? last.x : last.y) = int(lastMinor >> 16);
            }
        }
        m_lastHeading = heading;
        m_lastNearAxis = nearAxis;
        if (draw) {
            // At least one pixel, even where a join took the only one away.
            do {
                const TCell c = Cell<Steep>(at, minor);
                Plot(c.x, c.y);
                minor += step;
            } while (++at < end);
        }
        m_last = last;
    }

    // Clips the segment to the bitmap grown by one pixel; true when nothing
    // is left. A clipped end leaves no last pixel to join to.
    bool ClippedAway(double& x1, double& y1, double& x2, double& y2) {
        if (x1 < m_left) {
            if (x2 <= m_left)
                return Forget();
            y1 += (y2 - y1) / (x2 - x1) * (m_left - x1);
            x1 = m_left;
        } else if (x1 > m_right) {
            if (x2 >= m_right)
                return Forget();
            y1 += (y2 - y1) / (x2 - x1) * (m_right - x1);
            x1 = m_right;
        }
        if (x2 < m_left) {
            m_last.x = kNone;
            y2 += (y2 - y1) / (x2 - x1) * (m_left - x2);
            x2 = m_left;
        } else if (x2 > m_right) {
            m_last.x = kNone;
            y2 += (y2 - y1) / (x2 - x1) * (m_right - x2);
            x2 = m_right;
        }
        if (y1 < m_top) {
            if (y2 <= m_top)
                return Forget();
            x1 += (x2 - x1) / (y2 - y1) * (m_top - y1);
            y1 = m_top;
        } else if (y1 > m_bottom) {
            if (y2 >= m_bottom)
                return Forget();
            x1 += (x2 - x1) / (y2 - y1) * (m_bottom - y1);
            y1 = m_bottom;
        }
        if (y2 < m_top) {
            m_last.x = kNone;
            x2 += (x2 - x1) / (y2 - y1) * (m_top - y2);
            y2 = m_top;
        } else if (y2 > m_bottom) {
            m_last.x = kNone;
            x2 += (x2 - x1) / (y2 - y1) * (m_bottom - y2);
            y2 = m_bottom;
        }
        return false;
    }

    // Only the column is forgotten: the row is still compared by the cap rule.
    bool Forget() {
        m_last.x = kNone;
        return true;
    }

    uint32_t* m_pixels;
    size_t m_stride;
    int m_width, m_height;
    uint32_t m_colour;
    double m_left, m_right, m_top, m_bottom;
    TCell m_last{kNone, kNone};
    int m_lastHeading = kNoHeading;
    bool m_lastNearAxis = false;
};

// The formats whose pixels the painter sets to the plain opaque colour.
bool Direct(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ||
           image.format() == QImage::Format_ARGB32_Premultiplied;
}

void PreparePen(QPainter& p, QRgb colour) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(colour), 0));
}

} // namespace

void DrawPixelLine(QImage& image, QPoint from, QPoint to, QRgb colour) {
    if (image.isNull())
        return;
    if (!Direct(image)) {
        QPainter p(&image);
        PreparePen(p, colour);
        p.drawLine(from, to);
        return;
    }
    TLineWalker walker(image, colour);
    if (from == to)
        walker.Plot(from.x(), from.y());
    else
        walker.Segment(from, to, kCapBegin | kCapEnd, true);
}

void DrawPixelPolyline(QImage& image, const QPoint* points, int count, QRgb colour) {
    if (image.isNull() || count < 2)
        return;
    if (!Direct(image)) {
        QPainter p(&image);
        PreparePen(p, colour);
        p.drawPolyline(points, count);
        return;
    }
    TLineWalker walker(image, colour);
    const bool ring = points[0] == points[count - 1];
    if (ring)
        walker.Segment(points[count > 2 ? count - 2 : count - 1], points[0], 0, false);
    // Each segment starts where the one before ended: between distinct whole
    // points none is too short to count.
    for (int i = 1; i < count; ++i) {
        int caps = 0;
        if (!ring && i == 1)
            caps |= kCapBegin;
        if (!ring && i == count - 1)
            caps |= kCapEnd;
        walker.Segment(points[i - 1], points[i], caps, true);
    }
}
