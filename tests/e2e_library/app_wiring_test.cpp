// The library inside the application object, as the program builds it: the
// main window's Media Library button shows and hides it, the playlist's
// "Add All To Media Library" copies into it, a double-click plays the
// library's record through the engine, and removing that record makes the
// engine let go of it.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "desktop/ui/debug_window.h"
#include "engine/player.h"
#include "library/library.h"
#include "library/library_test_env.h"
#include "library/ui/library_list_view.h"
#include "library/ui/media_library_window.h"
#include "playlist/playlist.h"
#include "playlist/ui/playlist_window.h"
#include "shell/kestrune_app.h"
#include "support/qt_application.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LibraryInTheApplication, ButtonTransferPlayAndRemoval) {
    QTemporaryDir home;
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    EnsureQApplication();
    ResetApplicationPath();
    BuildCatalogue();
    QStringList files;
    for (const char* name : {"/a.wav", "/b.wav", "/c.wav"})
        files << WriteSilentWav(home.path() + name);
    {
        TDebug debug;
        TKestruneApp app(debug, false);
        app.CreateMain();
        ASSERT_FALSE(app.EngineFailed());
        app.CreatePlaylist(files);
        app.CreateMediaLibrary();
        TMediaLibrary* window = app.MediaLibrary();
        ASSERT_TRUE(window);
        TLibrary* library = window->library();

        auto* button = app.MainWidget()->findChild<QAbstractButton*>("btnMediaLibrary");
        ASSERT_TRUE(button);
        app.MainWidget()->show();
        EXPECT_FALSE(window->isVisible());
        button->click();
        EXPECT_TRUE(window->isVisible());
        button->click();
        EXPECT_FALSE(window->isVisible());
        button->click();

        // The playlist's menu item copies every entry, each field as it was.
        TPlaylist* playlist = app.PlaylistWindow()->list();
        ASSERT_EQ(playlist->Count(), 3);
        QAction* addAll = nullptr;
        for (QMenu* menu : app.PlaylistWindow()->findChildren<QMenu*>()) {
            Q_EMIT menu->aboutToShow(); // the window shows the wired items
            for (QAction* a : menu->actions())
                if (a->text() == "Add All To Media Library")
                    addAll = a;
        }
        ASSERT_TRUE(addAll && addAll->isVisible());
        addAll->trigger();
        ASSERT_EQ(library->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(library->EntryAt(i)->toBytes(), playlist->EntryAt(i)->toBytes());
            EXPECT_NE(library->EntryAt(i), playlist->EntryAt(i));
        }

        // A double-click hands the library's own record to the engine.
        TLibraryListView* view = window->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->model()->index(2, 1)).center());
        TPlayer* player = app.Player();
        EXPECT_EQ(player->CurrentEntry(), library->EntryAt(2));
        // An unread entry is read by the library's own reader before it plays:
        // the playlist's total time does not move.
        const int playlistTotal = playlist->TotalSeconds();
        library->AddFilesCommand({WriteSilentWav(home.path() + "/long.wav", 3)});
        ASSERT_EQ(library->Count(), 4);
        ASSERT_FALSE(library->EntryAt(3)->TagsRead);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->model()->index(3, 1)).center());
        EXPECT_EQ(player->CurrentEntry(), library->EntryAt(3));
        // The reader's thread answers; the GUI thread does not wait for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return library->EntryAt(3)->TagsRead; }, 10000));
        EXPECT_EQ(library->EntryAt(3)->Length, 3);
        EXPECT_EQ(playlist->TotalSeconds(), playlistTotal);

        library->RemoveLibraryEntries(true);
        EXPECT_EQ(player->CurrentEntry(), nullptr);
        EXPECT_EQ(playlist->Count(), 3);
        app.MainWidget()->close();
    }
    QFile saved(home.path() + "/Medialib.kvl");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x04kvl1", 5));
}

} // namespace
