// The equalizer's level meters on a real X server: a level that moves goes
// straight to the server (past Qt's repaint), and what the window shows must
// be, pixel for pixel, what Qt's own paint of the bar gives, also after a
// new skin and after an exposure of the window.
#include "sound/ui/level_bar.h"

#include "app/ui/skin.h"
#include "sound/level_meter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "support/qt_application.h"
#include "support/skin_switch.h"
#include "support/x_screen.h"

TEST(LevelBarOnX, MovesShowExactlyWhatQtWouldPaint) {
    EnsureQApplication();
    if (!OnXServer())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(9, 4, 9, 4);
    auto* bar = new ks::TLevelBar(&panel);
    bar->setFixedSize(6, 60);
    layout->addWidget(bar);
    ASSERT_TRUE(ShowOnX(panel));

    // Up from silence to full scale row by row (each filled row is one of the
    // full bar's), and down to silence again in jumps.
    std::vector<int> levels;
    for (int rows = 0; rows <= 60; ++rows)
        levels.push_back(rows * ks::TLevelMeter::kMax / 60);
    levels.insert(levels.end(), {15000, 600, 20000, 0});
    auto movesMatch = [&](const char* when) {
        for (int level : levels) {
            bar->setLevel(level);
            QGuiApplication::sync();
            ASSERT_EQ(XShows(*bar), QtPaints(*bar)) << when << ", level " << level;
        }
        ASSERT_TRUE(bar->MovedPastQt()) << when;
    };
    movesMatch("first skin");

    ASSERT_TRUE(UseAnotherBuiltInSkin());
    bar->update();
    QTest::qWait(50);
    movesMatch("new skin");

    // A move sends only the rows between the two levels; after a skin change
    // nothing asked to repaint the bar for, the next move still shows the
    // whole bar in the new colours.
    bar->setLevel(20000);
    const QColor groove = TSkin::Current().Colour(QStringLiteral("Groove"));
    for (int tries = 0; tries < 2 && TSkin::Current().Colour(QStringLiteral("Groove")) == groove;
         ++tries)
        ASSERT_TRUE(UseAnotherBuiltInSkin());
    ASSERT_NE(TSkin::Current().Colour(QStringLiteral("Groove")), groove);
    bar->setLevel(22000);
    QGuiApplication::sync();
    EXPECT_EQ(XShows(*bar), QtPaints(*bar)) << "first move after an unasked skin change";

    // Qt's copy holds the bar it painted last; after an exposure flushes it,
    // the level put last shows again.
    bar->setLevel(25000);
    ASSERT_TRUE(bar->MovedPastQt());
    ExposeWhole(panel);
    EXPECT_EQ(XShows(*bar), QtPaints(*bar)) << "after an exposure";
}
