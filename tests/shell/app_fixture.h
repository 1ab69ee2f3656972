// The whole application as the process entry builds it: every window in its
// start-up order, wired by the application object, over a temporary home.
#pragma once

#include "app/app_path.h"
#include "app/common_proc.h"
#include "app/language.h"
#include "app/media_catalogue.h"
#include "app/settings.h"
#include "app/ui/data_module.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "engine/ui/glyph_button.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_window.h"
#include "shell/kestrune_app.h"
#include "support/audio_files.h"
#include "support/qt_application.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {
// Polls up to 500 times at 10 ms while processing events, about 5 seconds in all, then checks once
// more so the final state decides the result.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// Looks a window up by its object name among the top-level widgets and returns null when none has
// it.
QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Runs `action`, which opens a modal dialog; closes the dialog and says
// whether one came up.
[[maybe_unused]] bool OpensModalDialog(const std::function<void()>& action) {
    bool seen = false;
    // A modal dialog blocks action() until it is closed. This timer keeps firing inside the
    // dialog's own event loop, so it is what closes the dialog and records that one appeared.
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
    // This runs once per suite: the QApplication and the catalogue are shared by every test.
    static void SetUpTestSuite() {
        EnsureQApplication();
        BuildCatalogue();
    }
    void SetUp() override {
        // Both variables are set before ResetApplicationPath so the application reads its home
        // from the temporary directory, and SDL's disk audio output goes to a file there.
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        qputenv("SDL_DISKAUDIOFILE", home.filePath("out.raw").toUtf8());
        ResetApplicationPath();
        for (const char* n : {"a.wav", "b.wav", "c.wav"})
            WriteSineWav(home.filePath(n), 3);
        // The options window is built from the data module, so the module must be created first.
        dataModule = std::make_unique<TDataModule1>(ApplicationPath());
        dataModule->Create();
        app = std::make_unique<TKestruneApp>(debug, true);
        app->CreateMain();
        app->CreatePlaylist(
            {home.filePath("a.wav"), home.filePath("b.wav"), home.filePath("c.wav")});
        app->CreateEqualizer();
        app->CreateVisualizer();
        app->CreateOptions(*dataModule);
        app->ShowNormalMode();
        main = app->MainWidget();
        player = app->Player();
        playlist = qobject_cast<TPlaylistWindow*>(TopLevel("Playlist"));
        ASSERT_TRUE(main && player && playlist);
        // The three files may not all be in the list yet when start-up returns, so the fixture
        // waits until the count reaches 3.
        ASSERT_TRUE(WaitFor([this] { return playlist->list()->Count() == 3; }));
    }
    // Some tests close the main window themselves, hence the visibility check. The current
    // language is reset so the next test starts without one.
    void TearDown() override {
        if (main && main->isVisible())
            main->close();
        app.reset();
        SetCurrentLanguage(nullptr);
    }
    TGlyphButton* Button(const char* name) const {
        return main->findChild<TGlyphButton*>(QString::fromLatin1(name));
    }
    // Asserting that the button exists and is enabled makes a missing or disabled control fail the
    // test instead of the click doing nothing.
    void Click(const char* name) const {
        TGlyphButton* b = Button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Matches by exact visible text and returns null when no action has that text.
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
