// One-pixel lines set without a painter, against the same lines drawn by
// QPainter with a zero-width pen: every pixel must be the same.
#include "vis/pixel_lines.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One comparison: a bitmap size, a line or polyline, its points, a colour and a pixel format.
struct TCase {
    std::string name;
    QSize size;
    bool line; // drawLine of the first two points, else drawPolyline of all
    std::vector<QPoint> points;
    // Opaque by default. A case may clear the top byte to test a colour without alpha.
    QRgb colour = 0xFFF8AC57u;
    // Noise is made in RGB32 and then converted to this format, so both sides start from the same
    // converted pixels.
    QImage::Format format = QImage::Format_RGB32;
};

// Noise, so that a pixel set by one side only shows whatever its colour.
QImage StartImage(const TCase& c) {
    QImage image(c.size, QImage::Format_RGB32);
    uint32_t seed = uint32_t(c.size.width() * 7919 + c.size.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    return image.convertToFormat(c.format);
}

// Antialiasing is off and the pen width is 0, a cosmetic one-pixel pen, which gives the reference
// pixels.
QImage ByPainter(const TCase& c) {
    QImage image = StartImage(c);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(c.colour), 0));
    if (c.line)
        p.drawLine(c.points[0], c.points[1]);
    else
        p.drawPolyline(c.points.data(), int(c.points.size()));
    return image;
}

// Same start image, with the pixels set by DrawPixelLine or DrawPixelPolyline instead.
QImage ByLines(const TCase& c) {
    QImage image = StartImage(c);
    if (c.line)
        DrawPixelLine(image, c.points[0], c.points[1], c.colour);
    else
        DrawPixelPolyline(image, c.points.data(), int(c.points.size()), c.colour);
    return image;
}

// Empty when both agree; else the case and the pixels that differ.
std::string Difference(const TCase& c) {
    // Both images come from the same case, so any difference comes from the two drawing paths.
    const QImage expected = ByPainter(c);
    const QImage actual = ByLines(c);
    if (expected == actual)
        return {};
    std::ostringstream out;
    out << c.name << ", " << c.size.width() << "x" << c.size.height()
        << (c.line ? " line" : " polyline") << ":";
    for (const QPoint& p : c.points)
        out << " (" << p.x() << "," << p.y() << ")";
    // Only the first six differing pixels are printed. The counter only advances on a difference,
    // because of the && short circuit.
    int shown = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y) && shown++ < 6)
                out << "\n  at (" << x << "," << y << ") painter " << std::hex
                    << expected.pixel(x, y) << ", lines " << actual.pixel(x, y) << std::dec;
    return out.str();
}

// x goes up by width / 256 per point, rounded, so 256 points span the width like an oscilloscope
// trace. y swings randomly around the middle; for height 170 it runs from 0 to 170, one row past
// the bottom.
std::vector<QPoint> Wave(int width, int height, int count, std::mt19937& rng) {
    std::vector<QPoint> points;
    const double step = width / 256.0;
    for (int i = 0; i < count; ++i) {
        const int swing = int(rng() % uint32_t(height + 1)) - height / 2;
        points.emplace_back(int(std::nearbyint(i * step)), height / 2 + swing);
    }
    return points;
}

// 256 points over a little more than a full turn, with radius 22 plus a random offset from -20 to
// 19. The last point is set equal to the first so the ring closes.
std::vector<QPoint> Ring(int width, int height, std::mt19937& rng) {
    std::vector<QPoint> points;
    for (int i = 0; i < 256; ++i) {
        const double angle = i / 255.0 * 6.353;
        const int radius = 22 + int(rng() % 40) - 20;
        points.emplace_back(width / 2 + int(std::sin(angle) * radius),
                            height / 2 + int(std::cos(angle) * radius));
    }
    points.back() = points.front();
    return points;
}

// Polylines and lines of every kind: inside and far outside the bitmap,
// long and short segments, repeated points, axis-parallel runs, rings.
std::vector<TCase> RandomCases(uint32_t seed, int count, const std::vector<QSize>& sizes) {
    std::mt19937 rng(seed);
    std::vector<TCase> cases;
    for (int n = 0; n < count; ++n) {
        TCase c;
        c.name = "random " + std::to_string(n);
        c.size = sizes[size_t(n) % sizes.size()];
        const int w = c.size.width(), h = c.size.height();
        // One time in six a coordinate lies in [-extent-3, 2*extent+2] and one in six in [-1000,
        // 999]. Otherwise it lies in [-1, extent], one past each edge.
        auto coord = [&](int extent) {
            switch (rng() % 6) {
            case 0:
                return int(rng() % uint32_t(3 * extent + 6)) - extent - 3;
            case 1:
                return int(rng() % 2000) - 1000;
            default:
                return int(rng() % uint32_t(extent + 2)) - 1;
            }
        };
        // Kinds: 0 is a free polyline, 1 a closed one, 2 a single line, 3 a polyline of mostly
        // short steps, 4 a wave and 5 a ring.
        const int kind = int(rng() % 6);
        if (kind == 4) {
            c.points = Wave(w, h, 256, rng);
        } else if (kind == 5) {
            c.points = Ring(w, h, rng);
        } else {
            // A line has two points. Other polylines have 2 to 41 points, or 2 to 301 one time in
            // eight.
            const int points = kind == 2 ? 2 : 2 + int(rng() % (rng() % 8 == 0 ? 300 : 40));
            for (int i = 0; i < points; ++i) {
                const QPoint before = c.points.empty() ? QPoint() : c.points.back();
                // The first point is always a fresh one, because 9 falls through to the last
                // branch.
                const uint32_t pick = c.points.empty() ? 9 : rng() % 10;
                // For kind 3, seven picks in ten step by -2 to 2 on each axis from the previous
                // point.
                if (kind == 3 && pick < 7) // short steps
                    c.points.push_back(before + QPoint(int(rng() % 5) - 2, int(rng() % 5) - 2));
                else if (pick == 0)
                    c.points.push_back(before);
                else if (pick == 1)
                    c.points.emplace_back(before.x(), coord(h));
                else if (pick == 2)
                    c.points.emplace_back(coord(w), before.y());
                else
                    c.points.emplace_back(coord(w), coord(h));
            }
            if (kind == 1)
                c.points.push_back(c.points.front()); // a ring
        }
        c.line = kind == 2;
        // Half the colours are opaque and half leave alpha at zero, since rng() >> 8 leaves the
        // top byte clear.
        c.colour = rng() % 2 ? 0xFF000000u | (rng() >> 8) : rng() >> 8;
        cases.push_back(std::move(c));
    }
    return cases;
}

// Only the first five differing cases are printed in full. The count of all failures follows at
// the end.
void ExpectSameAsPainter(const std::vector<TCase>& cases) {
    int failures = 0;
    for (const TCase& c : cases) {
        const std::string difference = Difference(c);
        if (difference.empty())
            continue;
        if (++failures <= 5)
            ADD_FAILURE() << difference;
    }
    EXPECT_EQ(failures, 0) << "of " << cases.size() << " cases differ";
}

} // namespace

// One case for each rule of the painter's walk, most found by the random
// cases below as the smallest that tell the rule apart.
TEST(PixelLines, EachRuleMatchesThePainter) {
    // 400x170 is the box size used by the visual tests; 2x3 is small enough that most points lie
    // off the bitmap.
    const QSize scope(400, 170);
    const QSize tiny(2, 3);
    // Fields fill in declaration order: name, size, line flag, points, then colour and format
    // where a case needs them.
    const std::vector<TCase> cases = {
        {"line through a one-pixel bitmap", {1, 1}, true, {{-3, -2}, {4, 3}}},
        {"line of no length sets its pixel", {76, 16}, true, {{28, 6}, {28, 6}}},
        {"line of no length off the bitmap", {76, 16}, true, {{-1, 6}, {28, 6}}},
        {"guide line across the whole width", scope, true, {{0, 85}, {400, 85}}},
        {"line on the row below the bitmap", scope, true, {{0, 170}, {400, 170}}},
        {"line up a column", scope, true, {{10, 150}, {10, 3}}},
        {"diagonal down", {16, 16}, true, {{0, 0}, {15, 15}}},
        {"diagonal up and left", {16, 16}, true, {{15, 15}, {0, 0}}},
        {"shallow, half-way rounding", {76, 16}, true, {{1, 2}, {70, 7}}},
        {"steep, half-way rounding", {16, 76}, true, {{2, 1}, {7, 70}}},
        {"both ends far outside", scope, true, {{-1000, -37}, {1500, 300}}},
        {"both ends outside on one side", scope, true, {{-5, 10}, {-50, 100}}},
        {"polyline of one point draws nothing", {8, 8}, false, {{3, 3}}},
        {"polyline back along itself", {32, 16}, false, {{5, 5}, {20, 5}, {5, 5}, {20, 6}}},
        {"polyline up and down a column", {16, 32}, false, {{5, 5}, {5, 20}, {5, 2}, {6, 30}}},
        {"repeated points", {32, 16}, false, {{1, 1}, {1, 1}, {9, 4}, {9, 4}, {9, 4}, {20, 2}}},
        {"corner that would leave a gap", {16, 16}, false, {{1, 1}, {8, 2}, {9, 12}, {1, 13}}},
        {"ring of two equal points", {8, 8}, false, {{5, 5}, {5, 5}}},
        {"ring joins its closing segment",
         scope,
         false,
         {{156, 89}, {154, 88}, {155, 90}, {156, 89}}},
        {"a last pixel in column -1 still joins",
         tiny,
         false,
         {{477, -1}, {-2, 0}, {0, 1}, {1, -1}, {6, 3}, {6, 3}}},
        {"start cap pulled back to the last pixel",
         tiny,
         false,
         {{-1, -1},
          {-1, -1},
          {0, -1},
          {4, 3},
          {0, 1},
          {-1, 1},
          {2, 1},
          {4, 1},
          {-1, 1},
          {-1, 226},
          {2, 3},
          {2, 1},
          {2, 1},
          {1, 2}}},
        {"same heading a pixel off shifts half a step",
         scope,
         false,
         {{-109, -953}, {405, 81}, {396, 104}, {396, 47},  {396, 137}, {-393, 109},
          {29, 81},     {29, 81},  {342, 81},  {252, 74},  {152, 21},  {152, 128},
          {152, 128},   {152, 66}, {152, 979}, {152, 979}, {770, 173}, {545, 70},
          {151, 96},    {79, 16},  {79, 87},   {36, 87},   {-493, 87}, {102, 87}}},
        {"colour without alpha", {16, 16}, false, {{0, 3}, {15, 9}, {2, 14}}, 0x00123456u},
        {"other format: RGB888",
         {16, 16},
         false,
         {{0, 3}, {15, 9}, {2, 14}},
         0xFF123456u,
         QImage::Format_RGB888},
        {"other format: ARGB32",
         {16, 16},
         true,
         {{0, 3}, {15, 9}},
         0xFF123456u,
         QImage::Format_ARGB32},
        {"premultiplied ARGB32",
         {16, 16},
         false,
         {{0, 3}, {15, 9}, {2, 14}},
         0xFF123456u,
         QImage::Format_ARGB32_Premultiplied},
    };
    // The named cases cover lines of no length, clipping, rounding at half-way points, joints
    // between segments and pixel formats.
    ExpectSameAsPainter(cases);
}

TEST(PixelLines, RandomPolylinesMatchThePainter) {
    // Fixed seeds give the same cases on every run. The 3000 cases cycle through seven sizes, from
    // a single pixel up to 400x170.
    ExpectSameAsPainter(RandomCases(
        2026, 3000, {{1, 1}, {2, 3}, {7, 5}, {76, 16}, {33, 17}, {400, 170}, {75, 144}}));
    // A few long cases on a full-HD bitmap, where segments are long.
    ExpectSameAsPainter(RandomCases(7, 12, {{1920, 1080}}));
    ExpectSameAsPainter(RandomCases(94, 600, {{94, 32}})); // the main window's scope
}

// Every polyline of three points on a grid around a small bitmap, with ends
// on, beside and past its edges and past the clip rectangle: short segments
// of every heading after every other, whole ends and clipped ones side by
// side, repeated points, lines, and rings (the third point on the first).
TEST(PixelLines, EveryShortPolylineMatchesThePainter) {
    // 49 points from -2 to 4 on each axis around a 3x3 bitmap.
    std::vector<QPoint> grid;
    for (int y = -2; y <= 4; ++y)
        for (int x = -2; x <= 4; ++x)
            grid.emplace_back(x, y);
    // Each first point gets its own batch of 49 lines and 2401 polylines, so the printed failures
    // stay within one starting point.
    for (const QPoint& a : grid) {
        std::vector<TCase> cases;
        for (const QPoint& b : grid) {
            cases.push_back({"line", {3, 3}, true, {a, b}});
            for (const QPoint& c : grid)
                cases.push_back({"polyline", {3, 3}, false, {a, b, c}});
        }
        ExpectSameAsPainter(cases);
    }
}
