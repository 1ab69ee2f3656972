// The curve's 31 points and the pre-amp line.
#include "sound/eq_curve.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ks;

TEST(EqCurve, FlatCurveLiesOnTheMiddle) {
    const auto pts = EqCurvePoints(345, 100, {});
    for (const QPoint& p : pts)
        EXPECT_EQ(p.y(), 50);
    EXPECT_EQ(pts[0], QPoint(0, 50));
    EXPECT_EQ(pts[30], QPoint(345, 50));
    // step 34.5: centre 0 = round(17.25) = 17, half = round(2.5) = 2 (ties to even).
    EXPECT_EQ(pts[1].x(), 15);
    EXPECT_EQ(pts[2].x(), 19);
    // centre 1 = 17 + round(34.5) = 17 + 34 (ties to even).
    EXPECT_EQ(pts[4].x(), 17 + 34 - 2);
}

TEST(EqCurve, BandGainsMoveTheirPointsAndJoinsAreHalfway) {
    std::array<int, kBandCount> gains{};
    gains[0] = 15; // slider at the top
    gains[1] = -9;
    const auto pts = EqCurvePoints(400, 144, gains);
    EXPECT_EQ(pts[1].y(), 72 - 60);
    EXPECT_EQ(pts[2].y(), 72 - 60);
    EXPECT_EQ(pts[4].y(), 72 + 36);
    EXPECT_EQ(pts[3], QPoint((pts[2].x() + pts[4].x()) / 2, (pts[2].y() + pts[4].y()) / 2));
    EXPECT_EQ(pts[7].y(), 72);
}

TEST(EqCurve, PreampLineAndColour) {
    EXPECT_EQ(PreampLineY(144, 0), 72);
    EXPECT_EQ(PreampLineY(144, -9), 72 - 36);
    EXPECT_EQ(PreampLineColour(QColor(0, 0, 0)), QColor(102, 102, 102));
    EXPECT_EQ(PreampLineColour(QColor(255, 0, 100)), QColor(255, 102, 162));
}

TEST(EqCurve, PaintDrawsTheCurveInTheAccentColour) {
    QImage img(200, 72, QImage::Format_RGB32);
    img.fill(Qt::black);
    std::array<int, kBandCount> gains{};
    gains[4] = 15;
    {
        QPainter p(&img);
        PaintEqGraph(p, img.width(), img.height(), gains, 0, QColor(0, 255, 0));
    }
    const auto pts = EqCurvePoints(200, 72, gains);
    // The segment's middle (t = 0.5) is pulled up toward band 4's points.
    const int x = (pts[12].x() + 3 * pts[13].x() + 3 * pts[14].x() + pts[15].x()) / 8;
    const int y = (pts[12].y() + 3 * pts[13].y() + 3 * pts[14].y() + pts[15].y()) / 8;
    int best = 0;
    for (int dy = -2; dy <= 2; ++dy)
        best = std::max(best, qGreen(img.pixel(x, y + dy)));
    EXPECT_GT(best, 100);
    // The dotted pre-amp line at mid height is in the blended colour somewhere.
    bool blended = false;
    for (int x = 0; x < 200 && !blended; ++x)
        blended = img.pixel(x, 36) == QColor(102, 255, 102).rgb();
    EXPECT_TRUE(blended);
}
