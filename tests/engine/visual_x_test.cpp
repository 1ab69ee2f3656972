// The main window's small visual on a real X server: each animation frame
// goes straight to the server (past Qt's repaint), and what the window shows
// must be, pixel for pixel, what Qt's own paint of the box gives, in every
// style, after a new skin, and after an exposure of the window.
#include "engine/ui/visual_box.h"

#include "app/ui/skin.h"
#include "vis/block_source.h"
#include "vis/main_visual.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "support/phase_blocks.h"
#include "support/qt_application.h"
#include "support/skin_switch.h"
#include "support/x_screen.h"

namespace {
TColorRef DisplayRef() {
    const QColor bg = TSkin::Current().Colour(QStringLiteral("Display"), Qt::black);
    return TColorRef(bg.red() | bg.green() << 8 | bg.blue() << 16);
}
} // namespace

TEST(VisualOnX, FramesShowExactlyWhatQtWouldPaint) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(7, 5, 7, 5);
    auto* box = new TVisualBox(&panel);
    box->setFixedSize(96, 40);
    layout->addWidget(box);
    TPhaseSource source;
    box->Renderer = [&source](QPainter& p, const QRect& r, int style, bool) {
        TMainVisual visual(r.width(), r.height());
        visual.SetVisualStyle(style);
        visual.Paint(p, source, DisplayRef());
        return true;
    };
    box->SetMediumActive(true, false);
    ASSERT_TRUE(ShowOnX(panel));

    auto framesMatch = [&](const char* when) {
        for (int style = 0; style < 4; ++style) {
            box->SetStyle(style);
            QTest::qWait(20); // Qt's own paint of the new style reaches the server
            for (int phase = 0; phase < 3; ++phase) {
                source.Phase = phase;
                box->NextFrame();
                ASSERT_TRUE(box->FramedPastQt()) << when;
                QGuiApplication::sync();
                ASSERT_EQ(XShows(*box), QtPaints(*box))
                    << when << ", style " << style << ", phase " << phase;
            }
        }
    };
    framesMatch("first skin");

    // A new skin: the window repaints through Qt, the frames follow the new colours.
    ASSERT_TRUE(UseAnotherBuiltInSkin());
    box->update();
    QTest::qWait(50);
    framesMatch("new skin");

    // Exposed again (as when a window on top goes away): Qt flushes its own
    // older copy of the box, the frame put last shows again after it.
    source.Phase = 7;
    box->NextFrame();
    ASSERT_TRUE(box->FramedPastQt());
    ExposeWhole(panel);
    EXPECT_EQ(XShows(*box), QtPaints(*box)) << "after an exposure";
}

// A renderer that paints with the painter as set up for the box (its pen and
// background come from the box's palette) sees a palette change at the very
// next frame, before Qt's own repaint, and the colours of the window's state
// where the active and inactive ones differ.
TEST(VisualOnX, FramesFollowTheBoxPalette) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    auto* box = new TVisualBox(&panel);
    box->setFixedSize(40, 20);
    layout->addWidget(box);
    box->Renderer = [](QPainter& p, const QRect& r, int, bool) {
        p.eraseRect(r);
        p.drawLine(0, r.height() / 2, r.width(), r.height() / 2);
        return true;
    };
    box->SetMediumActive(true, false);
    ASSERT_TRUE(ShowOnX(panel));

    struct Colours {
        QColor activeText, inactiveText, background;
    };
    const Colours cases[] = {
        {Qt::red, Qt::red, Qt::blue},
        {Qt::yellow, Qt::yellow, Qt::darkGreen},
        {Qt::cyan, Qt::magenta, Qt::darkRed},
    };
    for (const Colours& c : cases) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Active, box->foregroundRole(), c.activeText);
        palette.setColor(QPalette::Inactive, box->foregroundRole(), c.inactiveText);
        palette.setColor(box->backgroundRole(), c.background);
        box->setPalette(palette);
        for (int frame = 0; frame < 2; ++frame) {
            box->NextFrame();
            ASSERT_TRUE(box->FramedPastQt());
            QGuiApplication::sync();
            ASSERT_EQ(XShows(*box), QtPaints(*box))
                << c.activeText.name().toStdString() << ", frame " << frame;
        }
    }
}

// The painter stays on the frame from one frame to the next: whatever a frame
// changes of its state (pen, brush, font, transform, clip, opacity, ...) is
// gone at the next, which paints as on a fresh painter, as Qt's paint does.
TEST(VisualOnX, EachFrameStartsFromAFreshPainterState) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    auto* box = new TVisualBox(&panel);
    box->setFixedSize(60, 30);
    layout->addWidget(box);
    int phase = 0; // each frame differs: a clip left over would keep old pixels
    box->Renderer = [&phase](QPainter& p, const QRect& r, int, bool) {
        p.eraseRect(r);
        p.drawLine(0, 2 + phase, r.width(), r.height() - 2 - phase);
        p.drawRect(4 + phase, 4, 20, 12);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("K%1").arg(phase));
        // Left behind for the next frame.
        p.setPen(QPen(Qt::green, 3));
        p.setBrush(Qt::red);
        p.setBrushOrigin(3, 5);
        QFont big = p.font();
        big.setPixelSize(20);
        p.setFont(big);
        p.setBackground(Qt::yellow);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.translate(7, 3);
        p.setWindow(0, 0, 10, 10);
        p.setClipRect(0, 0, 5, 5);
        p.setOpacity(0.5);
        p.setCompositionMode(QPainter::CompositionMode_Xor);
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(Qt::RightToLeft);
        return true;
    };
    box->SetMediumActive(true, false);
    ASSERT_TRUE(ShowOnX(panel));
    for (phase = 0; phase < 3; ++phase) {
        box->NextFrame();
        ASSERT_TRUE(box->FramedPastQt());
        QGuiApplication::sync();
        ASSERT_EQ(XShows(*box), QtPaints(*box)) << "frame " << phase;
    }
}
