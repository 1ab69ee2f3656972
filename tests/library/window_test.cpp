// The library window driven through its controls: columns, splitter and
// size kept across a restart, menus, double-click, saved playlists with the
// name dialog, the search window and the file commands.
#include "app/settings.h"
#include "library/library.h"
#include "library/library_texts.h"
#include "library/saved_playlists.h"
#include "library/ui/library_bands.h"
#include "library/ui/library_list_view.h"
#include "library/ui/media_library_window.h"
#include "library/ui/name_dialog.h"
#include "library/ui/playlist_btn.h"
#include "library/ui/search_window.h"
#include "library_test_env.h"
#include "playlist/playlist.h"
#include "support/qt_application.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QThread>

namespace {

// Returns the first action in the menu whose text matches exactly, or null when none does; the
// tests dereference the result directly, so a renamed action fails at that call.
QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

class LibraryWindow : public ::testing::Test {
protected:
    // One QApplication serves the whole suite; widgets cannot be built before it exists.
    static void SetUpTestSuite() { EnsureQApplication(); }
    LibraryHome home;
    QString config = home.path("config.ini");

    // ShowMessage is set before Startup so that messages raised while loading are captured, and
    // messages is cleared first so it holds only what this start reported.
    std::unique_ptr<TMediaLibrary> Open() {
        auto w = std::make_unique<TMediaLibrary>(home.path(), config);
        messages.clear();
        w->ShowMessage = [this](const QString& text) { messages << text; };
        w->Startup();
        return w;
    }
    // Adds n entries whose files do not exist on disk, so no test here depends on real audio
    // files.
    void Fill(TMediaLibrary& w, int n) {
        for (int i = 0; i < n; ++i)
            w.library()->AddLibraryEntry(FullEntry(i, QStringLiteral("/nowhere/%1.mp3").arg(i)),
                                         false);
    }
    QStringList messages;
};

TEST_F(LibraryWindow, FirstStartUsesTheDesignedLayout) {
    auto w = Open();
    // With no saved settings the window takes the designed size.
    EXPECT_EQ(w->size(), QSize(800, 170));
    const TLibraryColumnLayout layout = w->view()->CurrentLayout();
    // A fresh start puts every column at its own index and at its default width.
    for (int c = 0; c < LibraryColumnCount; ++c) {
        EXPECT_EQ(layout.position[size_t(c)], c);
        EXPECT_EQ(layout.width[size_t(c)], TLibraryColumnLayout::DefaultWidth(c)) << c;
    }
    EXPECT_EQ(w->counter()->text(), "00000 of 00000");
    w->FormCloseQuery();
    // Closing with an empty library still writes the file, and it holds only the header.
    EXPECT_EQ(home.read("Medialib.kvl"), KvlHeader);
    const TIniFile ini(config);
    EXPECT_EQ(ini.ReadString("MediaLib", "OrderColumns", ""), "0,1,2,3,4,5,6,7,8,9,10,11,12");
    // A width of -1 is how a hidden column is stored (see the Album check below), so column 4
    // starts hidden.
    EXPECT_EQ(ini.ReadInteger("MediaLib", "ColWidth4", 0), -1);
    EXPECT_EQ(ini.ReadInteger("MediaLib", "Splitter", 0), 160);
}

TEST_F(LibraryWindow, RestartRestoresOrderWidthsHiddenColumnsSplitterAndEntries) {
    TLibraryColumnLayout before;
    QByteArray library;
    {
        auto w = Open();
        Fill(*w, 3);
        w->show();
        QHeaderView* head = w->view()->header();
        head->moveSection(head->visualIndex(ColTitle), 1); // Title before Artist
        head->resizeSection(ColArtist, 133);
        // The column menu shows Genre and hides Album.
        QMenu* menu = w->view()->ColumnMenu();
        ActionNamed(menu, "Genre")->setChecked(true);
        ActionNamed(menu, "Album")->setChecked(false);
        // The Index column cannot be hidden: its menu entry is disabled.
        EXPECT_FALSE(ActionNamed(menu, "Index")->isEnabled());
        w->splitter()->setSizes({200, 600});
        w->resize(900, 300);
        before = w->view()->CurrentLayout();
        // Unchecking Album hides it, which the layout records as width -1; showing Genre gives it
        // a width of 70.
        EXPECT_EQ(before.width[ColAlbum], -1);
        EXPECT_EQ(before.width[ColGenre], 70);
        w->FormCloseQuery();
        library = home.read("Medialib.kvl");
    }
    auto w = Open();
    const TLibraryColumnLayout after = w->view()->CurrentLayout();
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.width[ColArtist], 133);
    EXPECT_EQ(w->view()->header()->visualIndex(ColTitle), 1);
    EXPECT_EQ(w->size(), QSize(900, 300));
    // Before show the window already reports the saved splitter width; after show the splitter
    // itself carries it.
    EXPECT_EQ(w->SplitterWidth(), 200);
    w->show();
    EXPECT_EQ(w->splitter()->sizes().value(0), 200);
    ASSERT_EQ(w->library()->Count(), 3);
    w->FormCloseQuery();
    // Loading and saving again without changes gives the same bytes.
    EXPECT_EQ(home.read("Medialib.kvl"), library);
}

TEST_F(LibraryWindow, ADamagedOrderTextIsTolerated) {
    {
        TIniFile ini(config);
        // The order text holds a non-number, an out-of-range value, a negative value, repeats and
        // too many items.
        ini.WriteString("MediaLib", "OrderColumns", "0,$,99,-4,3,3,3,3,3,3,3,3,3,7");
    }
    auto w = Open();
    const TLibraryColumnLayout layout = w->view()->CurrentLayout();
    // Whatever the text says, Index stays first and every position is used exactly once, so the
    // columns still form a valid order.
    EXPECT_EQ(layout.position[ColIndex], 0);
    std::array<int, LibraryColumnCount> seen{};
    for (int p : layout.position)
        ++seen[size_t(p)];
    for (int n : seen)
        EXPECT_EQ(n, 1);
}

TEST_F(LibraryWindow, MenusSelectRemoveAndSendToThePlaylist) {
    auto w = Open();
    TPlaylist playlist(home.path());
    w->SetPlaylist(&playlist);
    Fill(*w, 5);
    w->resize(800, 400);
    w->show();
    // The window must be exposed before visualRect gives the on-screen rows that the clicks land
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    TLibraryListView* view = w->view();
    // Click the second row, shift-click the fourth.
    auto rowPoint = [&](int row) {
        return view->visualRect(view->model()->index(row, 1)).center();
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    // Clicking row 1 and shift-clicking row 3 selects the whole range in between.
    EXPECT_EQ(w->library()->SelectedIndices(), (std::vector<int>{1, 2, 3}));
    w->UpdateCounter();
    // With rows 1 to 3 selected the counter reads 00002, not the selection's size of three, so it
    // follows the first selected row (row 1).
    EXPECT_EQ(w->counter()->text(), "00002 of 00005");

    QMenu* context = w->ContextMenu();
    ActionNamed(context, "Add Selected To Playlist")->trigger();
    ASSERT_EQ(playlist.Count(), 3);
    // The playlist receives the selected entries in order, each with the same bytes as the
    // library's record.
    EXPECT_EQ(playlist.EntryAt(0)->toBytes(), w->library()->EntryAt(1)->toBytes());
    ActionNamed(context, "Remove Selected")->trigger();
    EXPECT_EQ(w->library()->Count(), 2);
    w->UpdateCounter(); // the count changed: the label follows
    EXPECT_EQ(w->counter()->text(),
              LibraryCounterText(w->library()->FirstSelected(), w->library()->Count()));
    EXPECT_TRUE(w->counter()->text().endsWith("00002"));
    // Removing entries from the library leaves the three already sent to the playlist in place.
    EXPECT_EQ(playlist.Count(), 3);
    ActionNamed(context, "Add All To Playlist")->trigger();
    EXPECT_EQ(playlist.Count(), 5);
    ActionNamed(context, "Remove All")->trigger();
    EXPECT_EQ(w->library()->Count(), 0);
    // Remove All saves at once, so the file goes back to holding only the header.
    EXPECT_EQ(home.read("Medialib.kvl"), KvlHeader);
}

TEST_F(LibraryWindow, DoubleClickPlaysTheLibrarysOwnRecord) {
    auto w = Open();
    Fill(*w, 3);
    TPlaylistEntry* played = nullptr;
    w->OnPlayEntry = [&](TPlaylistEntry* e) { played = e; };
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    TLibraryListView* view = w->view();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->visualRect(view->model()->index(2, 0)).center());
    // The handler receives the library's own record (same pointer), not a copy.
    EXPECT_EQ(played, w->library()->EntryAt(2));
}

TEST_F(LibraryWindow, SavedPlaylistsAreMadeLoadedRenamedAndDeleted) {
    auto w = Open();
    Fill(*w, 2);
    // Saving opens the name dialog rather than writing right away.
    w->SaveToInternalPlaylist();
    TNameDialog* dialog = w->NameDialog();
    ASSERT_TRUE(dialog->isVisible());
    // A name no file can carry is refused, says why, and writes nothing.
    dialog->EditName()->setText("mix/tape");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->Problem()->isHidden());
    EXPECT_TRUE(dialog->Problem()->text().contains("cannot"));
    EXPECT_TRUE(QDir(home.path("Playlists")).entryList(QDir::Files).isEmpty());

    dialog->EditName()->setText("Mix");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QFileInfo(home.path("Playlists/Mix.kvl")).size(), 5 + 2 * 580);
    // An empty return means success; saving under an existing name overwrites the file and adds no
    // second button.
    EXPECT_TRUE(w->SaveInternalPlaylist("Mix").isEmpty()); // overwritten, no second button
    ASSERT_EQ(w->bands()->PlaylistButtons().size(), 1);
    TPlaylistBtn* button = w->bands()->PlaylistButtons()[0];
    EXPECT_EQ(button->Name(), "Mix");

    // Clicking it twice appends the saved list twice.
    w->show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    // Two library entries plus the two-entry list loaded twice gives 6.
    EXPECT_EQ(w->library()->Count(), 6);

    // The rename dialog opens with the current name filled in.
    QTest::mouseClick(button->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->EditName()->text(), "Mix");
    dialog->EditName()->setText("Evening");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Renaming moves the file: the button's path follows the new name and the old file is removed.
    EXPECT_EQ(button->Path(), home.path("Playlists/Evening.kvl"));
    EXPECT_TRUE(QFileInfo::exists(button->Path()));
    EXPECT_FALSE(QFileInfo::exists(home.path("Playlists/Mix.kvl")));

    QTest::mouseClick(button->deleteButton(), Qt::LeftButton);
    // The button is removed by deferred deletion, so posted events and then DeferredDelete events
    // are delivered before the list is checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->bands()->PlaylistButtons().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path("Playlists/Evening.kvl")));

    // Buttons are listed again at the next start.
    w->SaveInternalPlaylist("Kept");
    w->FormCloseQuery();
    auto again = Open();
    ASSERT_EQ(again->bands()->PlaylistButtons().size(), 1);
    EXPECT_EQ(again->bands()->PlaylistButtons()[0]->Name(), "Kept");
}

TEST_F(LibraryWindow, SearchFollowsTheTypingAndSearchFindsTheNext) {
    auto w = Open();
    Fill(*w, 9); // albums "Album n % 7": 1 and 8 carry "Album 1"
    w->ShowSearch();
    TFormSearchML* find = w->SearchWindow();
    ASSERT_TRUE(find && find->isVisible());
    // The search window starts on field 1.
    EXPECT_EQ(find->FieldNumber(), 1);
    QTest::keyClicks(find->SearchText(), "ALBUM 1");
    // Matching ignores case, and typing alone selects the first match without pressing the button.
    EXPECT_EQ(w->library()->SelectedIndices(), std::vector<int>{1});
    QTest::mouseClick(find->searchButton(), Qt::LeftButton);
    // The button moves to the next match after the current one.
    EXPECT_EQ(w->library()->SelectedIndices(), std::vector<int>{8});
    QTest::mouseClick(find->searchButton(), Qt::LeftButton); // wraps to the top
    EXPECT_EQ(w->library()->SelectedIndices(), std::vector<int>{1});
    find->SetFieldNumber(2); // Artist
    find->SearchText()->clear();
    QTest::keyClicks(find->SearchText(), "artist 5");
    // After switching field and retyping, only the entry whose artist matches is selected.
    EXPECT_EQ(w->library()->SelectedIndices(), std::vector<int>{5});
}

TEST_F(LibraryWindow, CopyPutsAFileListAndTextAndPasteAddsFiles) {
    auto w = Open();
    const QString a = home.write("music/a.mp3"), b = home.write("music/b.ogg");
    // Both files really exist, so the copy step has local files to place on the clipboard.
    w->library()->AddDroppedNames({a, b});
    ASSERT_EQ(w->library()->Count(), 2);
    w->library()->SelectAll();
    w->CopyFiles();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_EQ(mime->urls().size(), 2);
    // The clipboard lists the selection from the last entry to the first, both as URLs and as
    // lines of text.
    EXPECT_EQ(mime->urls()[0].toLocalFile(), b); // last entry first
    EXPECT_EQ(mime->text(), b + "\n" + a);
    // Paste adds the clipboard's files after the existing two, in clipboard order, so b lands at
    // row 2.
    w->PasteFiles();
    EXPECT_EQ(w->library()->Count(), 4);
    EXPECT_EQ(w->library()->EntryAt(2)->FileName.get(), b);
}

TEST_F(LibraryWindow, TheTagReaderReadsTheRowsOnScreen) {
    auto w = Open();
    w->library()->AddFilesCommand({WriteSilentWav(home.path("music/Some Band - Quiet.wav"))});
    TPlaylistEntry* e = w->library()->EntryAt(0);
    // Adding a file does not read its tags; reading waits until the row can be seen.
    ASSERT_TRUE(e && !e->TagsRead);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Tags are read in the background once the window is shown; the check polls for up to 15
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(e->TagsRead, 15000);
    // The tags are filled into the same record and the entry is not replaced.
    EXPECT_EQ(w->library()->EntryAt(0), e);
}

TEST_F(LibraryWindow, ADamagedLibraryIsToldOnceWithoutAModalBox) {
    // Valid leading bytes followed by junk make a library file that cannot be loaded.
    home.write("Medialib.kvl", QByteArray("\x04kvl1") + QByteArray(100, 'z'));
    auto w = Open();
    // The damage is reported through ShowMessage exactly once, naming the .bad file, and no modal
    // box is left open.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Medialib.kvl.bad"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

// libburn's scan (its drive table and two libraries) waits until the window
// is used: the pointer over it or the menu holding "Burn Library to Disk".
TEST_F(LibraryWindow, TheRecorderScanWaitsUntilTheWindowIsUsed) {
    // Each recorder scan runs as a QThread child of the window, so counting those threads counts
    // scans.
    auto scans = [](TMediaLibrary& w) { return w.findChildren<QThread*>().size(); };
    // The two ways of starting the scan run in turn, each on a freshly opened window.
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu);
        auto w = Open();
        EXPECT_EQ(scans(*w), 0);
        if (byMenu) {
            QMenu* misc = nullptr;
            // The menu holding the burn action is found by its action, since the tests have no
            // other handle on it.
            for (QMenu* m : w->findChildren<QMenu*>())
                if (ActionNamed(m, "Burn Library to Disk"))
                    misc = m;
            ASSERT_TRUE(misc);
            // Emitting aboutToShow stands for the menu being opened.
            Q_EMIT misc->aboutToShow();
        } else {
            // An enter event stands for the pointer moving over the window.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(w.get(), &enter);
        }
        // Either trigger starts exactly one scan.
        EXPECT_EQ(scans(*w), 1);
        w->FormCloseQuery(); // waits for the scan
    }
}
