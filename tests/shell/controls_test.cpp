// The whole application as the process entry builds it (every window in its
// start-up order, wired by the application object), driven through its
// controls: every main-window button and side toggle, every playlist menu
// item, and the options window reached through the Options button.
#include "app/app_path.h"
#include "app/common_proc.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/settings.h"
#include "app/ui/data_module.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "engine/ui/glyph_button.h"
#include "options/ui/audio_pages.h"
#include "options/ui/options_window.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_window.h"
#include "shell/kestrune_app.h"
#include "support/qt_application.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {
void WriteSineWav(const QString& path, double seconds) {
    const int rate = 44100;
    const int frames = int(seconds * rate);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] = int16_t(8000 * std::sin(0.06 * i));
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    QByteArray h;
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    h.append("data");
    u32(dataBytes);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(h);
    f.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Runs `action`, which opens a modal dialog; closes the dialog and says
// whether one came up.
bool OpensModalDialog(const std::function<void()>& action) {
    bool seen = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            seen = true;
            w->close();
        }
    });
    closer.start();
    action();
    return seen;
}

class Application : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQApplication();
        BuildCatalogue();
    }
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        qputenv("SDL_DISKAUDIOFILE", home.filePath("out.raw").toUtf8());
        ResetApplicationPath();
        for (const char* n : {"a.wav", "b.wav", "c.wav"})
            WriteSineWav(home.filePath(n), 3);
        dataModule = std::make_unique<TDataModule1>(ApplicationPath());
        dataModule->Create();
        app = std::make_unique<TKestruneApp>(debug, true);
        app->CreateMain();
        app->CreatePlaylist({home.filePath("a.wav"), home.filePath("b.wav"),
                             home.filePath("c.wav")});
        app->CreateEqualizer();
        app->CreateVisualizer();
        app->CreateOptions(*dataModule);
        app->ShowNormalMode();
        main = app->MainWidget();
        player = app->Player();
        playlist = qobject_cast<TPlaylistWindow*>(TopLevel("Playlist"));
        ASSERT_TRUE(main && player && playlist);
        ASSERT_TRUE(WaitFor([this] { return playlist->list()->Count() == 3; }));
    }
    void TearDown() override {
        if (main && main->isVisible())
            main->close();
        app.reset();
        SetCurrentLanguage(nullptr);
    }
    TGlyphButton* Button(const char* name) const {
        return main->findChild<TGlyphButton*>(QString::fromLatin1(name));
    }
    void Click(const char* name) const {
        TGlyphButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QAction* PlaylistAction(const QString& text) const {
        for (QAction* a : playlist->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QTemporaryDir home;
    TDebug debug;
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TKestruneApp> app;
    QWidget* main = nullptr;
    TPlayer* player = nullptr;
    TPlaylistWindow* playlist = nullptr;
};
} // namespace

TEST_F(Application, EveryMainWindowButtonHasItsEffect) {
    // Side toggles show and hide their windows.
    const struct {
        const char* button;
        const char* window;
    } toggles[] = {{"btnEqualizer", "TEq"}, {"btnPlaylist", "Playlist"},
                   {"btnVisualizer", "Visualizer"}};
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
        {"Inverse", [l] { l->SelectNone(); l->SetSelected(0, true); },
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
        {"Reverse List", [] {},
         [l] { return l->EntryAt(0)->FileName.get().endsWith("c.wav"); }},
        {"Remove Selected", [l] { l->SelectNone(); l->SetSelected(0, true); },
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
    for (int p = 0; p < kOptionsPageCount; ++p) {
        options->ShowPage(TOptionsPage(p));
        EXPECT_EQ(options->currentPage(), TOptionsPage(p));
    }
    options->ShowModulesPage();
    options->modulesPage()->surround->setValue(1);
    EXPECT_EQ(player->ModuleSurround, ka::MUSIC_SURROUND);
    options->streamsPage()->fade->setValue(1200);
    EXPECT_EQ(player->FadeTime, 1200);
    QPushButton* hide = options->findChild<QPushButton*>("btnHide");
    ASSERT_NE(hide, nullptr);
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(options->isVisible());

    main->close();
    TIniFile ini(ConfigFileName());
    EXPECT_EQ(ini.ReadInteger("Options", "SurroundMode", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Options", "FadingTime", -1), 1200);
}
