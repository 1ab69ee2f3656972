// The scrolling title on a real X server: ticks go straight to the server
// (past Qt's repaint), and what the window shows must be, pixel for pixel,
// what Qt's own paint of the box gives, over a plain panel (the frames are
// parts of one strip kept on the server) and over a patterned one (each
// frame is sent whole), also after an exposure of the window and after the
// panel around the box moves inside its window.
#include "engine/ui/marquee_box.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "support/qt_application.h"
#include "support/x_screen.h"

namespace {
// A panel that paints one colour, or a different colour in every column.
class TPanel : public QWidget {
public:
    explicit TPanel(bool patterned, QWidget* parent = nullptr)
        : QWidget(parent), m_patterned(patterned) {}
    void SetShade(int shade) {
        m_shade = shade;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int x = 0; x < width(); ++x)
            p.fillRect(x, 0, 1, height(),
                       m_patterned ? QColor::fromHsv((x * 7) % 360, 120, m_shade)
                                   : QColor(20, 30, m_shade));
    }

private:
    bool m_patterned;
    int m_shade = 90;
};

} // namespace

TEST(MarqueeOnX, TicksShowExactlyWhatQtWouldPaint) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    for (const bool patterned : {false, true}) {
        SCOPED_TRACE(patterned ? "patterned panel" : "plain panel");
        TPanel panel(patterned);
        auto* layout = new QHBoxLayout(&panel);
        layout->setContentsMargins(6, 5, 6, 5);
        auto* box = new TMarqueeBox(&panel);
        box->setFixedHeight(18);
        layout->addWidget(box);
        panel.resize(300, 28);
        ASSERT_TRUE(ShowOnX(panel));
        box->SetText(QStringLiteral("--- Kestrune Player by: Korvanel --- åéø"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->BackgroundCaptured(); }));
        QTest::qWait(50); // Qt's paint of the captured picture reaches the server

        // Through the text's way in, across and out of the box, both ways.
        for (int mode : {TMarquee::ScrollRight, TMarquee::ScrollLeft}) {
            box->Model().SetMode(mode);
            for (int tick = 0; tick < 400; ++tick) {
                box->Tick();
                ASSERT_TRUE(box->TickedPastQt());
                QGuiApplication::sync();
                ASSERT_EQ(XShows(*box), QtPaints(*box))
                    << "mode " << mode << ", tick " << tick << ", x " << box->Model().X();
            }
        }

        // A new skin: the panel changes, the box takes its picture again,
        // and the frames follow it.
        panel.SetShade(200);
        box->InvalidateBackground();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->BackgroundCaptured(); }));
        for (int tick = 0; tick < 5; ++tick)
            box->Tick();
        ASSERT_TRUE(box->TickedPastQt());
        QGuiApplication::sync();
        EXPECT_EQ(XShows(*box), QtPaints(*box)) << "after a new skin";

        // Exposed again (as when a window on top goes away): Qt flushes its
        // own copy of the window, the box shows the current frame after it.
        ExposeWhole(panel);
        EXPECT_EQ(XShows(*box), QtPaints(*box)) << "after an exposure";
    }
}

// The box keeps its place in the panel while the panel moves inside the
// window: the box gets no move of its own, and the next frames still go to
// where the box now is.
TEST(MarqueeOnX, FramesFollowAMoveOfTheirPanel) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    for (const bool patterned : {false, true}) {
        SCOPED_TRACE(patterned ? "patterned panel" : "plain panel");
        TPanel window(patterned);
        window.resize(340, 70);
        auto* panel = new TPanel(patterned, &window);
        panel->setGeometry(4, 3, 300, 28);
        auto* box = new TMarqueeBox(panel);
        box->setGeometry(6, 5, 288, 18);
        ASSERT_TRUE(ShowOnX(window));
        box->SetText(QStringLiteral("--- Kestrune Player by: Korvanel ---"));
        box->Model().SetMode(TMarquee::ScrollLeft);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->BackgroundCaptured(); }));
        QTest::qWait(50);

        for (const QPoint to : {QPoint(30, 37), QPoint(9, 20)}) {
            panel->move(to);
            QTest::qWait(50); // Qt's paint of the moved panel reaches the server
            for (int tick = 0; tick < 3; ++tick) {
                box->Tick();
                ASSERT_TRUE(box->TickedPastQt());
                QGuiApplication::sync();
                ASSERT_EQ(XShows(*box), QtPaints(*box))
                    << "panel at " << to.x() << "," << to.y() << ", tick " << tick;
            }
        }
    }
}
