// The whole application as the process entry builds it (every window in its
// start-up order, wired by the application object), driven through its
// controls: every main-window button and side toggle, every playlist menu
// item, and the options window reached through the Options button.
#include "app_fixture.h"
#include "desktop/ui/mini_main.h"
#include "options/ui/audio_pages.h"
#include "options/ui/misc_page.h"
#include "options/ui/options_window.h"
#include "sound/ui/eq_window.h"
#include "vis/ui/projectm_view.h"
#include "vis/ui/vis_options_page.h"
#include "vis/ui/visualizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

TEST_F(Application, EveryMainWindowButtonHasItsEffect) {
    // Side toggles show and hide their windows.
    const struct {
        const char* button;
        const char* window;
    } toggles[] = {
        {"btnEqualizer", "TEq"}, {"btnPlaylist", "Playlist"}, {"btnVisualizer", "Visualizer"}};
    for (const auto& t : toggles) {
        QWidget* w = TopLevel(t.window);
        ASSERT_NE(w, nullptr) << t.window;
        const bool before = w->isVisible();
        Click(t.button);
        EXPECT_NE(w->isVisible(), before) << t.button;
        Click(t.button);
        EXPECT_EQ(w->isVisible(), before) << t.button;
    }

    // Buttons whose window this build lacks are off and say why.
    for (const char* name : {"btnMiniMode", "btnRecord", "btnMediaLibrary"}) {
        TGlyphButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        if (!b->isEnabled()) {
            EXPECT_TRUE(b->toolTip().contains("not part of this build")) << name;
        }
    }

    // Options and Debug toggle their windows.
    Click("btnOptions");
    EXPECT_TRUE(app->Options()->isVisible());
    Click("btnOptions");
    EXPECT_FALSE(app->Options()->isVisible());
    Click("btnDebug");
    EXPECT_TRUE(debug.isVisible());
    Click("btnDebug");
    EXPECT_FALSE(debug.isVisible());

    // Transport: play the first entry, pause, next, previous, stop.
    playlist->list()->SetFocusedIndex(0);
    Click("btnPlay");
    ASSERT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    TPlaylistEntry* first = player->CurrentEntry();
    Click("btnPause");
    EXPECT_TRUE(player->IsPaused());
    Click("btnPause");
    EXPECT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    Click("btnNext");
    EXPECT_TRUE(WaitFor([&] { return player->CurrentEntry() != first; }));
    Click("btnPrevious");
    EXPECT_TRUE(WaitFor([&] { return player->CurrentEntry() == first; }));
    Click("btnStop");
    EXPECT_FALSE(player->IsPlaying());

    // Flags and panels.
    const struct {
        const char* button;
        std::function<bool()> state;
    } flags[] = {{"btnRepeat", [this] { return player->RepeatFlag(); }},
                 {"btnShuffle", [this] { return player->ShuffleFlag(); }},
                 {"btnMute", [this] { return player->MuteFlag(); }},
                 {"btnTempo", [this] { return player->TempoPanelVisible(); }}};
    for (const auto& f : flags) {
        const bool before = f.state();
        Click(f.button);
        EXPECT_NE(f.state(), before) << f.button;
        Click(f.button);
        EXPECT_EQ(f.state(), before) << f.button;
    }

    // Open: without a CD drive it is the playlist's "Add File" dialog.
    if (!HasCDDrive()) {
        EXPECT_TRUE(OpensModalDialog([this] { Click("btnOpen"); }));
    }

    Click("btnMinimize");
    EXPECT_TRUE(WaitFor([this] { return main->isMinimized(); }));
    main->showNormal();

    // Quit: the orderly close writes every window's settings.
    Click("btnClose");
    EXPECT_FALSE(main->isVisible());
    TIniFile ini(ConfigFileName());
    for (const char* section : {"General", "Playback", "Playlist", "EQGen", "VisGen", "Options"})
        EXPECT_TRUE(ini.SectionExists(section)) << section;
}

TEST_F(Application, EveryPlaylistMenuItemHasItsEffect) {
    TPlaylist* l = playlist->list();
    const struct {
        const char* text;
        std::function<void()> before;
        std::function<bool()> effect;
    } items[] = {
        {"Select All", [l] { l->SelectNone(); }, [l] { return l->SelectedCount() == 3; }},
        {"Select None", [l] { l->SelectAll(); }, [l] { return l->SelectedCount() == 0; }},
        {"Inverse",
         [l] {
             l->SelectNone();
             l->SetSelected(0, true);
         },
         [l] { return l->SelectedCount() == 2 && !l->IsSelected(0); }},
        {"Show/Hide Counter", [this] { PlaylistAction("Show/Hide Counter")->setChecked(true); },
         [l] { return !l->Numbering; }},
        {"Show Full Paths", [] {}, [l] { return l->DisplayFormat == 0; }},
        {"Show Filenames", [] {}, [l] { return l->DisplayFormat == 1; }},
        {"Show Artist + Title", [] {}, [l] { return l->DisplayFormat == 2; }},
        {"Repeat Play", [] {}, [this] { return player->RepeatFlag(); }},
        {"Random Play", [] {}, [this] { return player->ShuffleFlag(); }},
        {"Reversed Play", [] {}, [l] { return l->ReversedPlay; }},
        {"Add Subdirectories", [this] { PlaylistAction("Add Subdirectories")->setChecked(true); },
         [l] { return !l->AddSubFolders; }},
        {"Search Playlist", [] {}, [this] { return playlist->SearchBarShown(); }},
        {"File IDTags", [l] { l->SetFocusedIndex(0); },
         [] { return TopLevel("EditTags") && TopLevel("EditTags")->isVisible(); }},
        {"Reverse List", [] {}, [l] { return l->EntryAt(0)->FileName.get().endsWith("c.wav"); }},
        {"Remove Selected",
         [l] {
             l->SelectNone();
             l->SetSelected(0, true);
         },
         [l] { return l->Count() == 2; }},
        {"Remove All", [] {}, [l] { return l->Count() == 0; }},
    };
    for (const auto& item : items) {
        QAction* a = PlaylistAction(item.text);
        ASSERT_NE(a, nullptr) << item.text;
        item.before();
        a->trigger();
        EXPECT_TRUE(WaitFor(item.effect)) << item.text;
    }

    // The file dialogs of the menus come up (and are closed again).
    for (const char* text : {"Add File", "Add Dir", "Open Playlist", "Save Playlist"}) {
        QAction* a = PlaylistAction(text);
        ASSERT_NE(a, nullptr) << text;
        EXPECT_TRUE(OpensModalDialog([a] { a->trigger(); })) << text;
    }
    PlaylistAction("Add Url")->trigger();
    EXPECT_TRUE(TopLevel("AddUrl") && TopLevel("AddUrl")->isVisible());
}

TEST_F(Application, TheOptionsButtonReachesEveryPageAndItsSettingsAreKept) {
    Click("btnOptions");
    TOptions* options = app->Options();
    ASSERT_TRUE(options->isVisible());
    // Every page has room for its controls: none is squeezed below the
    // height it needs (squeezed rows of a form overlap).
    auto squeezed = [&] {
        QStringList names;
        QApplication::processEvents(); // the layout settles
        const QWidget* page = options->findChild<QStackedWidget*>("Pages")->currentWidget();
        for (const QWidget* w : page->findChildren<QWidget*>())
            // Fixed heights and the editors inside combo and spin boxes are
            // sized on purpose.
            if (w->isVisibleTo(options) && !w->inherits("QScrollBar") &&
                w->minimumHeight() != w->maximumHeight() &&
                !w->parentWidget()->inherits("QComboBox") &&
                !w->parentWidget()->inherits("QAbstractSpinBox") &&
                w->height() < w->minimumSizeHint().height())
                names << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
        return names.join(QStringLiteral(", ")).toStdString();
    };
    for (int p = 0; p < kOptionsPageCount; ++p) {
        options->ShowPage(TOptionsPage(p));
        EXPECT_EQ(options->currentPage(), TOptionsPage(p));
        EXPECT_EQ(squeezed(), "") << "page " << p;
    }
    options->ShowModulesPage();
    options->modulesPage()->surround->setValue(1);
    EXPECT_EQ(player->Settings().moduleSurround, ka::MUSIC_SURROUND);
    options->streamsPage()->fade->setValue(1200);
    EXPECT_EQ(player->Settings().fadeTime, 1200);
    // The magnet switch: off, windows no longer snap.
    TMiscPage* misc = options->miscPage();
    EXPECT_TRUE(app->MagnetEnabled());
    misc->magnet->click();
    EXPECT_FALSE(app->MagnetEnabled());
    // The hidden box: ten key releases typed into the main window reveal it; checked, it
    // decorates the caption and shows the main window's debug button (shown already here:
    // the fixture starts with the debug switch).
    EXPECT_FALSE(misc->konami->isVisibleTo(misc));
    main->activateWindow();
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left,
                      Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_B, Qt::Key_A})
        QTest::keyClick(main->windowHandle(), k);
    EXPECT_TRUE(misc->konami->isVisibleTo(misc));
    misc->konami->click();
    EXPECT_EQ(options->findChildren<QLabel*>("imgKonami").size(), 2);

    QPushButton* hide = options->findChild<QPushButton*>("btnHide");
    ASSERT_NE(hide, nullptr);
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());

    main->close();
    TIniFile ini(ConfigFileName());
    EXPECT_EQ(ini.ReadInteger("Options", "SurroundMode", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Options", "FadingTime", -1), 1200);
    EXPECT_FALSE(ini.ReadBool("Options", "Magnet", true));
    EXPECT_TRUE(ini.ReadBool("Options", "Konami", false));
    EXPECT_TRUE(ini.ReadBool("Options", "KonamiToggle", false));
}

// Nothing is redrawn for what does not move: the visualizer and the level
// meters tick while a track plays in their shown windows, and rest once it
// stops; a hidden visualizer does not tick when the next track starts.
TEST_F(Application, VisualsAndMetersRestWhileNothingPlays) {
    auto* visualizer = qobject_cast<TVisualizer*>(TopLevel("Visualizer"));
    auto* eq = qobject_cast<ks::TEq*>(TopLevel("TEq"));
    ASSERT_TRUE(visualizer && eq);
    visualizer->ShowVisualizer();
    eq->show();
    EXPECT_FALSE(visualizer->FramesTicking());
    EXPECT_FALSE(eq->levelTimer()->isActive());

    playlist->list()->SetFocusedIndex(0);
    Click("btnPlay");
    ASSERT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    EXPECT_TRUE(visualizer->FramesTicking());
    EXPECT_TRUE(eq->levelTimer()->isActive());

    Click("btnPause");
    EXPECT_TRUE(WaitFor([&] { return !visualizer->FramesTicking(); }));
    EXPECT_FALSE(eq->levelTimer()->isActive());
    Click("btnPause");
    ASSERT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    EXPECT_TRUE(visualizer->FramesTicking());

    visualizer->HideVisualizer();
    Click("btnNext");
    ASSERT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    EXPECT_FALSE(visualizer->FramesTicking()) << "a hidden visualizer draws";
    visualizer->ShowVisualizer();
    EXPECT_TRUE(visualizer->FramesTicking());

    Click("btnStop");
    EXPECT_TRUE(WaitFor([&] { return !visualizer->FramesTicking(); }));
    EXPECT_FALSE(eq->levelTimer()->isActive());
}

TEST_F(Application, ChoosingMilkDropOnTheOptionsPageRunsAPresetInTheVisualizer) {
    // One preset in the program's plug-in folder.
    const QDir presets("/usr/share/projectM/presets/presets_milkdrop");
    const QStringList milk = presets.entryList({"*.milk"}, QDir::Files, QDir::Name);
    if (milk.isEmpty())
        GTEST_SKIP() << "no MilkDrop presets installed";
    QDir().mkpath(home.filePath("VisPlugins"));
    ASSERT_TRUE(QFile::copy(presets.filePath(milk.first()), home.filePath("VisPlugins/a.milk")));

    auto* visualizer = qobject_cast<TVisualizer*>(TopLevel("Visualizer"));
    ASSERT_NE(visualizer, nullptr);
    visualizer->ShowVisualizer();
    playlist->list()->SetFocusedIndex(0);
    Click("btnPlay");
    ASSERT_TRUE(WaitFor([this] { return player->IsPlaying(); }));
    EXPECT_TRUE(visualizer->BuiltInRunning());

    Click("btnOptions");
    app->Options()->ShowPage(TOptionsPage::Visualizer);
    QComboBox* kind = app->Options()->visualizerPage()->typeList();
    kind->setCurrentIndex(1); // "Winamp": MilkDrop presets through projectM
    Q_EMIT kind->activated(1);
    ASSERT_NE(visualizer->RunningPlugin(), nullptr);
    EXPECT_TRUE(visualizer->RunningPlugin()->presetPath().endsWith("a.milk"));
    EXPECT_FALSE(visualizer->BuiltInRunning());

    main->close();
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Options", "VisType", -1), 1);
}

// The mini window is made when mini mode is first chosen and takes the
// player's state then; back in standard mode the main window returns.
TEST_F(Application, MiniModeMakesTheMiniWindowWithThePlayersState) {
    EXPECT_EQ(TopLevel("TMiniMain"), nullptr);
    Click("btnRepeat");
    const bool repeat = player->RepeatFlag();
    Click("btnMiniMode");
    auto* mini = qobject_cast<TMiniMain*>(TopLevel("TMiniMain"));
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->isVisible());
    EXPECT_FALSE(main->isVisible());
    auto* miniRepeat = mini->findChild<TGlyphButton*>("btnRepeat");
    ASSERT_NE(miniRepeat, nullptr);
    EXPECT_EQ(miniRepeat->isChecked(), repeat);
    mini->Hooks.standardMode();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(mini->isVisible());
}
