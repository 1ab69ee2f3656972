// The main window offscreen: builds with its controls, follows the engine,
// and writes its keys of config.ini when it closes.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/settings.h"
#include "engine/marquee.h"
#include "engine/player.h"
#include "engine/ui/glyph_button.h"
#include "engine/ui/main_window.h"
#include "engine/ui/marquee_box.h"
#include "engine/ui/seek_bar.h"
#include "engine/ui/sound_slider.h"
#include "engine/ui/visual_box.h"
#include "fake_audio_port.h"
#include "list_navigator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainWindow : public ::testing::Test {
protected:
    // Points KESTRUNE_HOME at this test's own temporary folder before resetting the application
    // path and building the catalogue, so one test's config.ini is never read by another.
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
    }
    // The file the window writes on close, inside the temporary home.
    QString Config() const { return QDir(home.path()).filePath("config.ini"); }

    QTemporaryDir home;
    FakeAudioPort port;
};
} // namespace

TEST_F(MainWindow, BuildsWithEveryControlAndDefaults) {
    // With the second argument false the debug button is hidden; the next test passes true and
    // sees it.
    TMain w(port, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const char* buttons[] = {"btnOptions",   "btnMiniMode", "btnMinimize",   "btnClose",
                             "btnEqualizer", "btnPlaylist", "btnVisualizer", "btnMediaLibrary",
                             "btnRepeat",    "btnShuffle",  "btnPrevious",   "btnStop",
                             "btnPlay",      "btnPause",    "btnNext",       "btnOpen",
                             "btnRecord",    "btnTempo",    "btnMute"};
    for (const char* name : buttons)
        EXPECT_NE(w.findChild<TGlyphButton*>(name), nullptr) << name;
    EXPECT_FALSE(w.findChild<TGlyphButton*>("btnDebug")->isVisible());
    EXPECT_TRUE(w.testAttribute(Qt::WA_WState_Visible));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GE(w.width(), 400);
    EXPECT_LE(w.width(), 480);
    // Defaults with no config.ini: volume 82, visual style 1, title mode 0 and the greeting text,
    // and the seek bar stays disabled until a channel is open.
    EXPECT_EQ(w.findChild<TSoundSlider*>("VolumeSlider")->value(), 82);
    EXPECT_EQ(w.Visual().Style(), 1);
    EXPECT_EQ(w.MarqueeBox().Model().Mode(), 0);
    EXPECT_EQ(w.MarqueeBox().text(), "--- Kestrune Player by: Korvanel ---");
    EXPECT_FALSE(w.findChild<TSeekBar*>()->isEnabled());

    // The transport row is centred as the layout rule says.
    const int c = w.findChild<QWidget*>("BottomRow")->width() / 2;
    // For a row 440 wide, c is 220, so the three buttons sit at x 138, 197 and 246.
    EXPECT_EQ(w.findChild<TGlyphButton*>("btnPrevious")->x(), c - 82);
    EXPECT_EQ(w.findChild<TGlyphButton*>("btnPlay")->x(), c - 23);
    EXPECT_EQ(w.findChild<TGlyphButton*>("btnNext")->x(), c + 26);
    w.close();
}

TEST_F(MainWindow, FollowsTheEngineAndItsControls) {
    TMain w(port, true);
    ListNavigator list;
    const QString file = QDir(home.path()).filePath("a.wav");
    QFile(file).open(QIODevice::WriteOnly);
    port.files[file.toStdString()] = FakeMedia{};
    // 185 s later reads as "00:03:05" on the time display, and the artist makes the title start
    // with "Band - ".
    list.Add(file, 185).Artist.set("Band");
    w.Player().SetPlaylist(&list);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.findChild<TGlyphButton*>("btnDebug")->isVisible());

    QTest::mouseClick(w.findChild<TGlyphButton*>("btnPlay"), Qt::LeftButton);
    // The channel opens on the player's worker; the window follows its result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Player().Busy(); }));
    EXPECT_NE(w.Player().CurrentChannel(), 0u);
    EXPECT_TRUE(w.findChild<TSeekBar*>()->isEnabled());
    EXPECT_TRUE(w.MarqueeBox().text().startsWith("Band - "));

    auto* volume = w.findChild<TSoundSlider*>("VolumeSlider");
    volume->setFocus();
    QTest::keyClick(volume, Qt::Key_Up); // up raises by one
    // 82 from the defaults plus one step.
    EXPECT_EQ(w.Player().Volume(), 83);
    QTest::mouseClick(w.findChild<TGlyphButton*>("btnMute"), Qt::LeftButton);
    EXPECT_TRUE(w.Player().MuteFlag());
    EXPECT_FALSE(volume->isEnabled());

    auto* tempo = w.findChild<TSoundSlider*>("TempoSlider");
    QTest::mouseClick(w.findChild<TGlyphButton*>("btnTempo"), Qt::LeftButton);
    EXPECT_TRUE(tempo->isVisible());
    // Showing the tempo panel widens the window by TempoPanelWidth.
    EXPECT_EQ(w.width(), TMain::NormalWidth + TMain::TempoPanelWidth);
    tempo->setFocus();
    QTest::keyClick(tempo, Qt::Key_Left); // left raises the position
    // The slider runs reversed: Left moves its position up and the player's tempo becomes 1.
    EXPECT_EQ(w.Player().Tempo(), 1);

    auto* time = w.findChild<QLabel*>("TimeDisplay");
    QTest::mouseClick(time, Qt::LeftButton);
    // A click switches the label to remaining time in a 190-wide box; 185 s is 3 min 5 s, shown as
    // "- 00:03:05".
    EXPECT_EQ(time->width(), 190);
    EXPECT_TRUE(time->text().contains("- 00:03:05"));

    QTest::mouseClick(&w.Visual(), Qt::LeftButton);
    // Each click on the visual and on the title advances its mode by one: style 1 to 2, title mode
    // 0 to 1.
    EXPECT_EQ(w.Visual().Style(), 2);
    QTest::mouseClick(&w.MarqueeBox(), Qt::LeftButton);
    EXPECT_EQ(w.MarqueeBox().Model().Mode(), 1);

    QTest::mouseClick(w.findChild<TGlyphButton*>("btnStop"), Qt::LeftButton);
    // Stop takes effect at once: the channel is cleared and the seek bar disabled by the time the
    // click returns.
    EXPECT_EQ(w.Player().CurrentChannel(), 0u);
    EXPECT_FALSE(w.findChild<TSeekBar*>()->isEnabled());
    w.close();
}

// The 33 ms tick of the title and the small visual runs only while one of
// them moves: a still title with nothing playing costs no timer at all.
TEST_F(MainWindow, AnimationTicksOnlyWhileSomethingMoves) {
    TMain w(port, false);
    ListNavigator list;
    const QString file = QDir(home.path()).filePath("a.wav");
    QFile(file).open(QIODevice::WriteOnly);
    port.files[file.toStdString()] = FakeMedia{};
    list.Add(file, 185);
    w.Player().SetPlaylist(&list);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.AnimationTicking()) << "the scrolling title moves";
    // Three clicks from the starting mode pass through left scroll and bounce to Still.
    for (int i = 0; i < 3; ++i) // scroll right, left, bounce, still
        QTest::mouseClick(&w.MarqueeBox(), Qt::LeftButton);
    ASSERT_EQ(w.MarqueeBox().Model().Mode(), TMarquee::Still);
    EXPECT_FALSE(w.AnimationTicking());

    auto click = [&](const char* name) {
        QTest::mouseClick(w.findChild<TGlyphButton*>(name), Qt::LeftButton);
    };
    click("btnPlay");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Player().IsPlaying(); }));
    EXPECT_TRUE(w.AnimationTicking());
    // Paused: the visual fades, then rests; resumed, it moves again.
    click("btnPause");
    ASSERT_TRUE(w.Player().IsPaused());
    // Polled, since the visual keeps ticking while it fades out after the pause.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.AnimationTicking(); }));
    click("btnPlay");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Player().IsPlaying(); }));
    EXPECT_TRUE(w.AnimationTicking());
    // Minimised it rests, restored it moves.
    w.setWindowState(Qt::WindowMinimized);
    // Checked at once: the state change alone stops the tick, with no wait.
    EXPECT_FALSE(w.AnimationTicking());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(w.AnimationTicking());
    click("btnStop");
    // With the title still and nothing playing, nothing moves, so the tick ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.AnimationTicking(); }));
    w.close();
}

// The title box paints a captured picture of the panel behind it: where no
// text is, it must look exactly like the panel beside it, at every height.
TEST_F(MainWindow, TitleBoxShowsThePanelBehindIt) {
    TMain w(port, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TMarqueeBox& box = w.MarqueeBox();
    for (int i = 0; i < 3; ++i) // to "still": the text rests at the left
        QTest::mouseClick(&box, Qt::LeftButton);
    box.SetText("x");
    // The capture comes later, so wait for it before painting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.BackgroundCaptured(); }));
    box.repaint();
    const QImage shot = w.grab().toImage();
    // The box's last column in window coordinates; each row is compared with the panel two pixels
    // to its right, outside the box.
    const QPoint right = box.mapTo(&w, QPoint(box.width() - 1, 0));
    for (int y = 0; y < box.height(); ++y)
        EXPECT_EQ(shot.pixel(right.x(), right.y() + y), shot.pixel(right.x() + 2, right.y() + y))
            << "row " << y;
    // A new size captures again.
    w.resize(w.width() + 40, w.height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.BackgroundCaptured(); }));
    w.close();
}

TEST_F(MainWindow, CloseWritesItsSectionsAndASecondStartRestoresThem) {
    {
        TMain w(port, false);
        // Only the playlist reports as shown, so Playlist Visible is written true and EQGen
        // Visible false.
        w.IsWindowShown = [](TMain::Window win) { return win == TMain::Window::Playlist; };
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Player().SetVolume(40);
        w.Player().SetBalance(-50);
        w.Player().SetRepeat(true);
        w.Visual().SetStyle(3);
        w.MarqueeBox().Model().SetMode(2);
        w.move(33, 44);
        EXPECT_TRUE(w.close());
    }
    // Read after the window is gone, so every value here must have been written on close.
    const TIniFile ini(Config());
    EXPECT_EQ(ini.ReadInteger("Playback", "Volume", -1), 40);
    EXPECT_EQ(ini.ReadInteger("Playback", "Balance", 0), -50);
    EXPECT_TRUE(ini.ReadBool("Playback", "Repeat", false));
    EXPECT_EQ(ini.ReadInteger("General", "Spectrum Style", -1), 3);
    EXPECT_EQ(ini.ReadInteger("General", "SongBar Moves", -1), 2);
    EXPECT_FALSE(ini.ReadBool("MiniGeneral", "MiniMode", true));
    EXPECT_TRUE(ini.ReadBool("Playlist", "Visible", false));
    EXPECT_FALSE(ini.ReadBool("EQGen", "Visible", true));
    EXPECT_TRUE(ini.ValueExists("General", "Visible"));

    // A second window reads the same config.ini, so every value set above comes back, the checked
    // repeat button included.
    TMain again(port, false);
    EXPECT_EQ(again.findChild<TSoundSlider*>("VolumeSlider")->value(), 40);
    EXPECT_EQ(again.Player().Balance(), -50);
    EXPECT_TRUE(again.Player().RepeatFlag());
    EXPECT_TRUE(again.findChild<TGlyphButton*>("btnRepeat")->isChecked());
    EXPECT_EQ(again.Visual().Style(), 3);
    EXPECT_EQ(again.MarqueeBox().Model().Mode(), 2);
}

TEST_F(MainWindow, BurningKeepsTheWindowOpen) {
    TMain w(port, false);
    // While this returns true, close is refused and nothing is written.
    w.BurningBusy = [] { return true; };
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The refusal shows a message box; answer it as soon as it opens.
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_FALSE(w.close());
    // The refused close leaves no config.ini behind.
    EXPECT_FALSE(QFile::exists(Config()));
    w.BurningBusy = nullptr;
    // Clearing the hook lets the same window close normally.
    EXPECT_TRUE(w.close());
}

// The application object must outlive every window and die before Qt's own
// globals, so it lives in main.
int main(int argc, char** argv) {
    // A QApplication rather than a QCoreApplication, as the tests build widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
