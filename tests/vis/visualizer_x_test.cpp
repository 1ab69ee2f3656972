// The visualizer's picture area on a real X server: each oscilloscope frame
// goes straight to the server (past Qt's repaint), and what the window shows
// must be, pixel for pixel, what Qt paints there (the size grip over the
// corner included), in every drawing style, after a new background colour,
// a restyled or moved grip, and after an exposure of the window.
#include "vis/block_source.h"
#include "vis/dual_osc_vis.h"
#include "vis/ui/vis_video_area.h"

#include <QGuiApplication>
#include <QSizeGrip>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/phase_blocks.h"
#include "support/qt_application.h"
#include "support/x_screen.h"

namespace {
// Qt's own composition of the area's place: the area and what lies over it.
QImage QtComposes(QWidget& box) {
    return box.window()
        ->grab(QRect(box.mapTo(box.window(), QPoint(0, 0)), box.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
} // namespace

TEST(VisualizerOnX, FramesShowExactlyWhatQtWouldPaint) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    TPhaseSource source;
    TDualOscilloscope osc(300, 120);
    osc.Amplitude = 30;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* area = new TVisVideoArea(osc, source, &window);
    area->setFixedSize(300, 120);
    layout->addWidget(area);
    // As in the visualizer window: the grip sits over the area's corner.
    auto* grip = new QSizeGrip(&window);
    grip->resize(grip->sizeHint());
    window.resize(300, 132);
    grip->move(300 - grip->width() - 1, 132 - grip->height() - 1);
    grip->raise();
    area->SetBuiltIn(true);
    ASSERT_TRUE(ShowOnX(window));
    ASSERT_TRUE(grip->geometry().intersects(area->geometry()));

    auto framesMatch = [&](const char* when) {
        for (int style = 0; style < 3; ++style) {
            osc.DrawStyle = style;
            for (int phase = 0; phase < 3; ++phase) {
                source.Phase = phase;
                area->NextFrame();
                ASSERT_TRUE(area->FramedPastQt()) << when;
                QGuiApplication::sync();
                ASSERT_EQ(XShows(*area), QtComposes(*area))
                    << when << ", style " << style << ", phase " << phase;
            }
        }
    };
    framesMatch("first colours");

    // A new background (a skin change): Qt repaints, the frames follow it.
    osc.SetBackgroundColor(TColorRef(0x203040));
    area->SetBackground(QColor(0x40, 0x30, 0x20));
    QTest::qWait(50);
    framesMatch("new background");

    // The grip's dots are kept between frames: a new look, or a move to the
    // other corner (the dots turn the other way), must show at once.
    grip->setStyleSheet(QStringLiteral("QSizeGrip { background: rgb(200, 30, 30); }"));
    QTest::qWait(50);
    framesMatch("grip restyled");
    grip->setStyleSheet(QString());
    grip->move(0, 132 - grip->height() - 1);
    QTest::qWait(50);
    framesMatch("grip in the other corner");

    // Exposed again: Qt flushes its older copy, the frame put last shows after it.
    source.Phase = 7;
    area->NextFrame();
    ASSERT_TRUE(area->FramedPastQt());
    ExposeWhole(window);
    EXPECT_EQ(XShows(*area), QtComposes(*area)) << "after an exposure";

    // Not the built-in picture: Qt paints the plain background over the last frame.
    area->SetBuiltIn(false);
    area->NextFrame();
    QTest::qWait(50);
    QGuiApplication::sync();
    EXPECT_FALSE(area->FramedPastQt());
    EXPECT_EQ(XShows(*area), QtComposes(*area)) << "background only";
    EXPECT_EQ(XShows(*area).pixel(5, 5), QColor(0x40, 0x30, 0x20).rgb());
}
