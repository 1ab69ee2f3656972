// The visualizer window: [VisGen] keys, full screen and back, the transport
// panel, starting and stopping, and the Visualizer options page.
#include "app/app_path.h"
#include "app/language.h"
#include "app/settings.h"
#include "vis/ui/projectm_view.h"
#include "vis/ui/vis_gauge.h"
#include "vis/ui/vis_options_page.h"
#include "vis/ui/vis_transport_panel.h"
#include "vis/ui/vis_video_area.h"
#include "vis/ui/visualizer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary home, named through KESTRUNE_HOME, with config.ini inside it,
// so no test sees another's saved keys.
class VisualizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        qputenv("KESTRUNE_HOME", m_home.path().toUtf8());
        // The path reset follows setting the variable, so it runs with the temporary home already
        // in place.
        ResetApplicationPath();
        m_config = m_home.path() + "/config.ini";
    }

    // Tests assign the hooks they need before calling this, and the visualizer is built with the
    // fixture's shared state, hooks and config path.
    std::unique_ptr<TVisualizer> Make() {
        return std::make_unique<TVisualizer>(m_state, m_hooks, m_config);
    }

    // Takes y in the visualizer's own coordinates at half its width and maps it into the video
    // area. The move then goes straight to that widget, so panel and cursor logic can be driven
    // without a real mouse.
    void MovePointer(TVisualizer& vis, int y) {
        QWidget* area = vis.VideoWindow();
        const QPoint local(vis.width() / 2, y);
        const QPoint inArea = area->mapFrom(&vis, local);
        QMouseEvent move(QEvent::MouseMove, QPointF(inArea), QPointF(vis.mapToGlobal(local)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
    }

    QTemporaryDir m_home;
    QString m_config;
    TVisPluginState m_state;
    TVisualizerHooks m_hooks;
};

} // namespace

TEST_F(VisualizerTest, DefaultsPlaceTheWindowFromTheScreenSize) {
    auto vis = Make();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The window's top-left lands at the screen centre: on a 1920x1080 screen that gives
    // QRect(960, 540, 400, 170).
    EXPECT_EQ(vis->geometry(), QRect(screen.width() / 2, screen.height() / 2, 400, 170));
    EXPECT_FALSE(vis->IsFullScreen());
}

TEST_F(VisualizerTest, KeysAreReadClampedAndWrittenBack) {
    {
        TIniFile ini(m_config);
        ini.WriteInteger("VisGen", "Width", 640);
        ini.WriteInteger("VisGen", "Height", 90); // below the minimum
        ini.WriteInteger("VisGen", "Top", 33);
        ini.WriteInteger("VisGen", "Left", 44);
    }
    auto vis = Make();
    // Top and Left fill the y and x of the rectangle, and the saved height of 90 is raised to 170.
    EXPECT_EQ(vis->geometry(), QRect(44, 33, 640, 170));
    vis->setGeometry(10, 20, 500, 300);
    // Closing is what writes the geometry back, along with Fullscreen, which stays false here.
    vis->close();
    const TIniFile ini(m_config);
    EXPECT_EQ(ini.ReadInteger("VisGen", "Width", 0), 500);
    EXPECT_EQ(ini.ReadInteger("VisGen", "Height", 0), 300);
    EXPECT_EQ(ini.ReadInteger("VisGen", "Top", 0), 20);
    EXPECT_EQ(ini.ReadInteger("VisGen", "Left", 0), 10);
    EXPECT_FALSE(ini.ReadBool("VisGen", "Fullscreen", true));
}

TEST_F(VisualizerTest, FullScreenAndBackRestoresTheGeometry) {
    std::vector<bool> snapping;
    // The hook's calls are recorded in order, to be checked after entering and leaving full
    // screen.
    m_hooks.snapping = [&](bool on) { snapping.push_back(on); };
    auto vis = Make();
    vis->setGeometry(120, 80, 520, 260);
    vis->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vis.get()));
    const QRect before = vis->geometry();
    QWidget* caption = vis->findChild<QWidget*>("TitleBar");
    ASSERT_NE(caption, nullptr);

    vis->findChild<QPushButton*>("btnFullscreen")->click();
    // The short wait lets the window-state change settle before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(vis->IsFullScreen());
    EXPECT_TRUE(vis->windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(vis->geometry(), vis->screen()->geometry());
    // The first action of the video menu mirrors the full-screen state.
    EXPECT_TRUE(vis->VideoMenu()->actions().first()->isChecked());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape sent to the window leaves full screen and must bring back exactly the geometry held
    // before.
    QApplication::sendEvent(vis.get(), &esc);
    QTest::qWait(50);
    EXPECT_FALSE(vis->IsFullScreen());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(vis->geometry(), before);
    // Entering full screen turned snapping off and leaving turned it back on, in that order.
    EXPECT_EQ(snapping, std::vector<bool>({false, true}));

    // The video area's double-click toggles, but only while the main window shows.
    bool mainVisible = false;
    m_hooks.mainWindowVisible = [&] { return mainVisible; };
    auto other = Make();
    // The hook reports the main window as hidden, so this double-click changes nothing.
    QTest::mouseDClick(other->VideoWindow(), Qt::LeftButton);
    EXPECT_FALSE(other->IsFullScreen());
    mainVisible = true;
    QTest::mouseDClick(other->VideoWindow(), Qt::LeftButton);
    EXPECT_TRUE(other->IsFullScreen());
    QTest::mouseDClick(other->VideoWindow(), Qt::LeftButton);
    EXPECT_FALSE(other->IsFullScreen());
}

TEST_F(VisualizerTest, SavedFullScreenOpensFullScreenAndIsWrittenAsItWas) {
    TIniFile(m_config).WriteBool("VisGen", "Fullscreen", true);
    auto vis = Make();
    EXPECT_TRUE(vis->IsFullScreen());
    vis->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vis.get()));
    // A full-screen state read from the saved keys still covers the whole screen once the window
    // is shown.
    EXPECT_EQ(vis->geometry(), vis->screen()->geometry());
    // Closing while in full screen writes Fullscreen as true but keeps the normal-size geometry in
    // the size keys.
    vis->close();
    const TIniFile ini(m_config);
    EXPECT_TRUE(ini.ReadBool("VisGen", "Fullscreen", false));
    EXPECT_EQ(ini.ReadInteger("VisGen", "Width", 0), 400); // the normal size, not the screen
}

TEST_F(VisualizerTest, TransportPanelShowsNearTheBottomAndHidesWhenIdle) {
    int plays = 0;
    int seekWidth = 0;
    m_hooks.play = [&] { ++plays; };
    m_hooks.seekPress = [&](int, int width) { seekWidth = width; };
    // The time text arrives wrapped in paragraph markup with mixed-case tags; the gauge must show
    // it without the markup.
    m_hooks.timeText = [] { return QString("<P ALIGN=\"right\">00:01:02 of 00:03:00</p>"); };
    auto vis = Make();
    vis->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vis.get()));
    TVisTransportPanel* panel = vis->Controllers();
    // A point 10 px from the bottom, outside full screen, must not reveal the panel.
    MovePointer(*vis, vis->height() - 10);
    EXPECT_FALSE(panel->isVisible()); // only in full screen

    vis->SetFullScreen(true);
    QTest::qWait(50);
    MovePointer(*vis, vis->height() / 2);
    EXPECT_FALSE(panel->isVisible());
    // At 30 px from the bottom the pointer is inside the reveal zone, while the middle of the
    // window is not.
    MovePointer(*vis, vis->height() - 30);
    EXPECT_TRUE(panel->isVisible());
    // The panel sits within kPanelZone of the bottom edge.
    EXPECT_GE(panel->geometry().bottom(), vis->height() - TVisualizer::kPanelZone);

    panel->button("btnPlay")->click();
    EXPECT_EQ(plays, 1);
    vis->SetProgress(30, 100);
    vis->SetProgressEnabled(true);
    vis->RefreshTime();
    EXPECT_EQ(vis->Gauge()->text(), "00:01:02 of 00:03:00");
    // A click on the gauge hands the seek hook the gauge's width, so the caller can turn the x
    // position into a fraction.
    QTest::mouseClick(vis->Gauge(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(seekWidth, vis->Gauge()->width());

    // The 400 ms beyond kIdleMs give the idle timer a margin. After it, the panel hides and the
    // cursor is blanked.
    QTest::qWait(TVisualizer::kIdleMs + 400);
    EXPECT_TRUE(vis->PointerHidden());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(vis->VideoWindow()->cursor().shape(), Qt::BlankCursor);
    // Any pointer move, even outside the panel zone, restores the cursor.
    MovePointer(*vis, vis->height() / 2);
    EXPECT_FALSE(vis->PointerHidden());
    EXPECT_NE(vis->VideoWindow()->cursor().shape(), Qt::BlankCursor);

    vis->SetFullScreen(false);
    // Leaving full screen hides the panel without waiting for the idle timer.
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(VisualizerTest, BuiltInOscilloscopeRunsWhileShownAndNeverDuringVideo) {
    bool video = false;
    m_hooks.videoActive = [&] { return video; };
    m_hooks.currentChannel = [] { return ka::Handle(0); }; // nothing plays: silence
    auto vis = Make();
    vis->ShowVisualizer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vis.get()));
    EXPECT_TRUE(vis->BuiltInRunning());
    auto* area = static_cast<TVisVideoArea*>(vis->VideoWindow());
    // 200 ms gives the built-in drawing time for at least two frames.
    QTest::qWait(200);
    EXPECT_GE(area->frames(), 2);
    // The oscilloscope bitmap follows the video area's size, and the amplitude is a quarter of its
    // height, so a 160 px area gives 40.
    EXPECT_EQ(vis->Oscilloscope().Bitmap().size(), area->size());
    EXPECT_EQ(vis->Oscilloscope().Amplitude, area->height() / 4);

    // Hiding through the caption button also stops the built-in drawing, and showing again
    // restarts it.
    vis->findChild<QPushButton*>("btnHide")->click();
    EXPECT_FALSE(vis->isVisible());
    EXPECT_FALSE(vis->BuiltInRunning());
    vis->ShowVisualizer();
    EXPECT_TRUE(vis->BuiltInRunning());

    video = true;
    // With the video hook reporting playback, a start request must not bring up the built-in view.
    vis->StartVisualisation();
    EXPECT_FALSE(vis->BuiltInRunning());
    video = false;

    vis->StartVisualisation();
    // Minimising the application stops the drawing and restoring it resumes, with no further call
    // to StartVisualisation.
    vis->ApplicationMinimized();
    EXPECT_FALSE(vis->BuiltInRunning());
    vis->ApplicationRestored();
    EXPECT_TRUE(vis->BuiltInRunning());

    // Kinds with no plug-ins on this platform show nothing.
    m_state.kind = kVisWmp;
    // Switching the kind and starting again leaves neither the built-in view nor a plug-in
    // running.
    vis->StartVisualisation();
    EXPECT_FALSE(vis->BuiltInRunning());
    EXPECT_EQ(vis->RunningPlugin(), nullptr);
}

// The frames tick only while sound plays and the window is up; every change
// of state still gets its picture.
TEST_F(VisualizerTest, FramesTickOnlyWhileSoundPlaysInAShownWindow) {
    bool playing = false;
    m_hooks.audioPlaying = [&] { return playing; };
    m_hooks.currentChannel = [] { return ka::Handle(0); };
    auto vis = Make();
    auto* area = static_cast<TVisVideoArea*>(vis->VideoWindow());
    vis->ShowVisualizer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vis.get()));
    EXPECT_TRUE(vis->BuiltInRunning());
    // The built-in view is up, yet frames do not tick while the audio hook reports nothing
    // playing.
    EXPECT_FALSE(vis->FramesTicking()) << "drawing while nothing plays";

    playing = true;
    // TransportChanged is the call that makes the visualizer read the audio hook again.
    vis->TransportChanged();
    EXPECT_TRUE(vis->FramesTicking());
    int seen = area->frames();
    // Waiting for two more frames proves the ticking runs on its own, not a single repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->frames() > seen + 1; }));

    // The last track runs out without a word: the next tick sees it and rests.
    playing = false;
    // No TransportChanged is sent here, so the ticker itself must notice the silence and stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vis->FramesTicking(); }));

    // Paused or stopped by hand: one picture of the new state, then rest.
    playing = true;
    vis->TransportChanged();
    playing = false;
    seen = area->frames();
    // A stop reported through TransportChanged halts ticking at once, but one more frame still
    // arrives for the new state.
    vis->TransportChanged();
    EXPECT_FALSE(vis->FramesTicking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->frames() > seen; }));

    // Hidden or minimised, nothing ticks; shown or restored while playing, it
    // resumes and paints.
    playing = true;
    vis->HideVisualizer();
    // A transport change while hidden must not start ticking.
    vis->TransportChanged();
    EXPECT_FALSE(vis->FramesTicking());
    vis->ShowVisualizer();
    EXPECT_TRUE(vis->FramesTicking());
    seen = area->frames();
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->frames() > seen; }));
    vis->ApplicationMinimized();
    EXPECT_FALSE(vis->FramesTicking());
    vis->ApplicationRestored();
    EXPECT_TRUE(vis->FramesTicking());
}

TEST_F(VisualizerTest, WinampKindRunsTheSelectedPresetInProjectM) {
    const QString folder = m_home.path() + "/VisPlugins/";
    QDir().mkpath(folder);
    // Two presets in the plug-in folder become the two entries of the module grid.
    for (const char* name : {"a.milk", "b.milk"}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[preset00]\nzoom=1.01\n");
    }
    int starts = 0;
    auto vis = Make();
    TVisualizerOptionsPage page(
        m_state, folder,
        [&] {
            ++starts;
            vis->StartVisualisation();
        },
        [] { return true; });
    // Choosing Winamp fills one plug-in entry and two modules and starts once with the first
    // preset.
    page.ChooseKind(kVisWinamp);
    EXPECT_EQ(page.pluginList()->count(), 1);
    EXPECT_EQ(page.moduleGrid()->count(), 2);
    EXPECT_EQ(starts, 1);
    ASSERT_NE(vis->RunningPlugin(), nullptr);
    EXPECT_EQ(vis->RunningPlugin()->presetPath(), folder + "a.milk");

    // Clicking the second module restarts with b.milk and moves the module row to match.
    page.ClickModule(1);
    EXPECT_EQ(starts, 2);
    ASSERT_NE(vis->RunningPlugin(), nullptr);
    EXPECT_EQ(vis->RunningPlugin()->presetPath(), folder + "b.milk");
    EXPECT_EQ(page.moduleRow(), 1);

    vis->HideVisualizer();
    // Hiding the visualizer drops the running projectM plug-in.
    EXPECT_EQ(vis->RunningPlugin(), nullptr);
}

TEST_F(VisualizerTest, OptionsPageListsPerKind) {
    const QString folder = m_home.path() + "/VisPlugins/";
    // A preset in a subfolder is listed by its path relative to the folder, without the extension,
    // as pack/x.
    QDir().mkpath(folder + "pack");
    QFile f(folder + "pack/x.milk");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int starts = 0;
    bool channel = false;
    TVisualizerOptionsPage page(
        m_state, folder, [&] { ++starts; }, [&] { return channel; });
    // The type list has five kinds, with Winamp at index 1.
    EXPECT_EQ(page.typeList()->count(), 5);
    EXPECT_EQ(page.typeList()->itemText(1), "Winamp");

    page.ChooseKind(kVisNone);
    EXPECT_EQ(page.pluginList()->count(), 0);
    EXPECT_FALSE(page.configButton()->isEnabled());
    // Kinds 2 to 4 show one disabled entry mentioning the platform and no modules, while the
    // config button stays enabled.
    for (int kind : {2, 3, 4}) {
        page.ChooseKind(kind);
        ASSERT_EQ(page.pluginList()->count(), 1) << kind;
        EXPECT_TRUE(page.pluginList()->item(0)->text().contains("platform"));
        EXPECT_EQ(page.pluginList()->item(0)->flags(), Qt::NoItemFlags);
        EXPECT_EQ(page.moduleGrid()->count(), 0);
        EXPECT_TRUE(page.configButton()->isEnabled());
    }
    page.ChooseKind(kVisWinamp);
    EXPECT_EQ(page.moduleGrid()->item(0)->text(), "pack/x");
    // A module click restarts only while a channel exists.
    const int before = starts;
    // The channel callback still returns false, so this click does not restart.
    page.ClickModule(0);
    EXPECT_EQ(starts, before);
    channel = true;
    page.ClickModule(0);
    EXPECT_EQ(starts, before + 1);
    page.ClickModule(7); // out of range: ignored
    EXPECT_EQ(starts, before + 1);

    const int shownFrom = starts;
    page.ShowChoice(9, 5, 3); // out of range: None, row 0
    EXPECT_EQ(page.kind(), kVisNone);
    page.ShowChoice(1, 0, 0);
    EXPECT_EQ(page.kind(), kVisWinamp);
    EXPECT_EQ(page.pluginList()->currentRow(), 0);
    EXPECT_EQ(starts, shownFrom); // showing the choice in force restarts nothing

    // Arrow keys do not walk the plug-in list.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The start count before the key press is kept to show that a Down key on the plug-in list
    // starts nothing.
    const int count = starts;
    QApplication::sendEvent(page.pluginList(), &down);
    EXPECT_EQ(starts, count);
}

TEST_F(VisualizerTest, TextsFollowTheLanguage) {
    auto vis = Make();
    TVisualizerOptionsPage page(m_state, m_home.path(), {}, {});
    auto texts = std::make_shared<TLanguageTexts>(TLanguageTexts::FromIniText(
        "[Info]\nName=Test\n[Visualizer]\nCaption=Visualiseur\nbtnPlay=Lecture\n"
        "[Options]\nbtnConfig=Reglages\nSLeft=gauche\nSNone=Aucun\n"));
    // Setting the language updates widgets that already exist, both in the visualizer and in the
    // options page.
    SetCurrentLanguage(texts);
    EXPECT_EQ(vis->findChild<QLabel*>("TitleText")->text(), "Visualiseur");
    EXPECT_EQ(vis->Controllers()->button("btnPlay")->toolTip(), "Lecture");
    EXPECT_EQ(vis->Oscilloscope().LeftLabel, "gauche");
    EXPECT_EQ(page.configButton()->text(), "Reglages");
    EXPECT_EQ(page.typeList()->itemText(0), "Aucun");
    // Clearing the language brings back the English default texts.
    SetCurrentLanguage(nullptr);
    EXPECT_EQ(vis->findChild<QLabel*>("TitleText")->text(), "Visualizer");
    EXPECT_EQ(vis->Oscilloscope().LeftLabel, "left");
}

TEST(VisGauge, StripsTheParagraphMarkupOfTheTimeText) {
    // The tag match ignores case: a lowercase opening p and an uppercase closing P are both
    // removed.
    EXPECT_EQ(TVisGauge::StripParagraph("<p align=\"right\">00:00:01 of 00:00:09</P>"),
              "00:00:01 of 00:00:09");
    // Text without paragraph markup passes through unchanged.
    EXPECT_EQ(TVisGauge::StripParagraph("plain"), "plain");
}

int main(int argc, char** argv) {
    // The QApplication is built first, since the widget tests need it, and it takes Qt's own
    // arguments out of argc and argv before googletest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
