// The mini window on its own: every control calls its hook, the engine's
// state shows, the volume pop-up comes and goes, the place is remembered.
#include "app/app_path.h"
#include "app/settings.h"
#include "desktop/ui/mini_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "support/qt_application.h"

namespace {
class MiniMain : public ::testing::Test {
protected:
    // One QApplication serves the whole suite, since Qt widgets cannot be created without one.
    static void SetUpTestSuite() { EnsureQApplication(); }
    QTemporaryDir home;
    // Each test gets its own empty QTemporaryDir as KESTRUNE_HOME, set before ResetApplicationPath
    // is called, so a config.ini written by one test is not seen by another.
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
    }

    // ASSERT_NE inside a void helper returns from the helper only: a missing button fails the
    // test, but the caller's loop goes on to the next case.
    static void Click(TMiniMain& mini, const char* name) {
        auto* b = mini.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
};

TEST_F(MiniMain, EveryButtonCallsItsOperation) {
    TMiniMain mini;
    std::vector<std::string> calls;
    // Each hook gets a closure that appends its own name, so after a click the vector shows which
    // hook ran and how many times.
    auto record = [&calls](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    mini.Hooks.repeat = record("repeat");
    mini.Hooks.shuffle = record("shuffle");
    mini.Hooks.mute = record("mute");
    mini.Hooks.previous = record("previous");
    mini.Hooks.play = record("play");
    mini.Hooks.pause = record("pause");
    mini.Hooks.stop = record("stop");
    mini.Hooks.next = record("next");
    mini.Hooks.standardMode = record("standard");
    mini.Hooks.quit = record("quit");
    const struct {
        const char* button;
        const char* call;
    } cases[] = {
        {"btnRepeat", "repeat"},     {"btnShuffle", "shuffle"}, {"btnMute", "mute"},
        {"btnPrevious", "previous"}, {"btnPlay", "play"},       {"btnPause", "pause"},
        {"btnStop", "stop"},         {"btnNext", "next"},       {"btnStandardMode", "standard"},
        {"btnClose", "quit"}};
    for (const auto& c : cases) {
        // The vector is cleared for each case, so a click must give exactly one call with the
        // expected name; a button that fires two hooks, or none, fails.
        calls.clear();
        Click(mini, c.button);
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.button;
    }
}

TEST_F(MiniMain, ShowsTheEngineStateAndPassesSeeksAndVolume) {
    TMiniMain mini;
    mini.SetTimeText(QStringLiteral("<p align=\"right\">00:01:05 of 00:03:00</p>"));
    // With the last argument true, the bar is expected to be enabled, and its text is the time
    // text without the paragraph, as in the MiniProgressText cases.
    mini.SetProgress(500, 1000, true);
    auto* bar = mini.findChild<QProgressBar*>(QStringLiteral("MiniProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("00:01:05 of 00:03:00"));
    EXPECT_TRUE(bar->isEnabled());

    int volume = -1;
    mini.Hooks.setVolume = [&volume](int v) { volume = v; };
    // Showing the engine's volume moves the slider to 40 but must not call setVolume; a later
    // change through the slider itself does reach the hook, with 55.
    mini.SetVolume(40, QStringLiteral("Volume : 40%"));
    EXPECT_EQ(volume, -1) << "showing the engine's volume must not set it again";
    auto* slider = mini.findChild<QSlider*>(QStringLiteral("MiniVolumeSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 40);
    slider->setValue(55);
    EXPECT_EQ(volume, 55);
    // Up and Down move it by one step and are consumed.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Up from 55 gives 56, a step of one, and isAccepted shows that the slider consumed the event.
    QApplication::sendEvent(slider, &up);
    EXPECT_EQ(volume, 56);
    EXPECT_TRUE(up.isAccepted());
}

TEST_F(MiniMain, VolumePopUpTogglesAndHidesAfterThePointerLeaves) {
    TMiniMain mini;
    mini.move(600, 600);
    mini.show();
    EXPECT_FALSE(mini.VolumePopupShown());
    Click(mini, "btnVolume");
    EXPECT_TRUE(mini.VolumePopupShown());
    QEvent leave(QEvent::Leave);
    // The Leave event arms the hide timer instead of hiding the pop-up at once; clicking btnVolume
    // again then hides it and must also stop the timer.
    QApplication::sendEvent(&mini, &leave); // the pointer is far from the slider
    EXPECT_TRUE(mini.VolumeTimerActive());
    Click(mini, "btnVolume");
    EXPECT_FALSE(mini.VolumePopupShown());
    EXPECT_FALSE(mini.VolumeTimerActive()) << "hiding the slider stops the timer";
}

TEST_F(MiniMain, ThePlaceIsReadAtCreationAndWrittenAtClose) {
    {
        // The TIniFile lives in its own block, so it is destroyed before the window is built; the
        // window must take Left and Top from MiniGeneral at construction, with no show() needed.
        TIniFile ini(ConfigFileName());
        ini.WriteInteger("MiniGeneral", "Left", 123);
        ini.WriteInteger("MiniGeneral", "Top", 45);
    }
    TMiniMain mini;
    EXPECT_EQ(mini.pos(), QPoint(123, 45));
    mini.move(200, 210);
    // close() must write the moved place; ReadInteger's default of 0 would make a missing key fail
    // the test.
    mini.close();
    const TIniFile ini(ConfigFileName());
    EXPECT_EQ(ini.ReadInteger("MiniGeneral", "Left", 0), 200);
    EXPECT_EQ(ini.ReadInteger("MiniGeneral", "Top", 0), 210);
}

} // namespace
