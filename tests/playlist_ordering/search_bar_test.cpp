// The search bar in a real playlist window: selection, scrolling, Previous
// and Next, the counter, re-runs after batches, and the ordering commands
// with a job stopped by closing the window.
#include "ordering_env.h"
#include "playlist/ordering/ui/playlist_ordering.h"
#include "playlist/ordering/ui/search_bar.h"
#include "playlist/ui/playlist_list_view.h"
#include "playlist/ui/playlist_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// The fixture is a real shown window with 200 entries. Only rows 20, 70 and 90 have the artist
// "Needle", and every title is its row number.
class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // Both the list home and the config file sit inside the temporary directory.
        window = std::make_unique<TPlaylistWindow>(home.path() + u'/', home.path() + "/config.ini");
        // The ordering object is parented to the window, so Qt deletes it along with the window;
        // the test keeps only a raw pointer.
        ordering = new TPlaylistOrdering(window.get());
        TPlaylist* list = window->list();
        for (int i = 0; i < 200; ++i) {
            const QString artist = (i == 20 || i == 70 || i == 90) ? "Needle" : "Hay";
            list->AddEntry(artist, QString::number(i), {}, {}, {}, {},
                           QStringLiteral("/m/%1.mp3").arg(i), ".mp3", 0, 1, 1, false, true, false);
        }
        // The window is shown and the event loop pumped so the view has real geometry and TopRow
        // means something.
        window->resize(400, 300);
        window->show();
        Pump(20);
        bar = ordering->SearchBar();
        // The bar is opened before each test, because typing only searches while it is open.
        bar->Open();
    }
    void TearDown() override {
        // The window is closed before it is freed so its closing path runs, which is the path that
        // saves the list.
        window->close();
        window.reset();
    }
    int TopRow() const { return window->view()->TopRow(); }

    QTemporaryDir home;
    std::unique_ptr<TPlaylistWindow> window;
    TPlaylistOrdering* ordering = nullptr;
    TSearchBar* bar = nullptr;
};

TEST_F(SearchBarTest, TypingSelectsTheNearestMatchAndScrollsItToTheTop) {
    TPlaylist* list = window->list();
    // Focus is at 80, so the nearest match forward is 90. It replaces the selection of row 5,
    // becomes row 3 of the 3 matches, and can be scrolled to the top because 200 rows leave room
    // below it.
    list->SetFocusedIndex(80);
    list->SetSelected(5, true);
    bar->edit()->setText("needle");
    EXPECT_EQ(list->SelectedIndices(), std::vector<int>({90}));
    EXPECT_EQ(list->FocusedIndex(), 90);
    EXPECT_EQ(TopRow(), 90);
    EXPECT_EQ(bar->counter()->text(), "3/3");
    EXPECT_TRUE(bar->nextButton()->isEnabled());

    bar->NextClick(); // wraps to the first
    EXPECT_EQ(list->SelectedIndices(), std::vector<int>({20}));
    EXPECT_EQ(bar->counter()->text(), "1/3");
    bar->PreviousClick();
    EXPECT_EQ(list->SelectedIndices(), std::vector<int>({90}));

    // When focus is past every match, Previous lands on the last match, 90.
    list->SetFocusedIndex(150); // beyond the last match
    bar->PreviousClick();
    EXPECT_EQ(list->SelectedIndices(), std::vector<int>({90}));
}

TEST_F(SearchBarTest, EmptyTextClearsTheSelectionAndDisablesTheButtons) {
    bar->edit()->setText("needle");
    bar->edit()->clear();
    EXPECT_EQ(window->list()->SelectedCount(), 0);
    EXPECT_EQ(bar->counter()->text(), "0/0");
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->nextButton()->isEnabled());
}

TEST_F(SearchBarTest, BatchesReRunTheSearchOnlyWhileTheBarIsOpen) {
    TPlaylist* list = window->list();
    bar->edit()->setText("needle");
    list->SetSelected(3, true);
    // The new path contains "Needle", so the re-run finds 4 matches and selects a match in place
    // of row 3.
    list->AddFiles({"/m/Needle - new.mp3"}); // a batch that asks for a refresh
    EXPECT_EQ(bar->counter()->text().section('/', 1), "4");
    EXPECT_EQ(list->SelectedCount(), 1); // the user's selection gave way to the match
    EXPECT_FALSE(list->IsSelected(3));

    // Once the bar is closed, the batch leaves both the selection and the old counter alone, even
    // though a fifth match now exists.
    bar->Close();
    list->SetSelected(3, true);
    list->AddFiles({"/m/Needle - newer.mp3"});
    EXPECT_TRUE(list->IsSelected(3));
    EXPECT_EQ(bar->counter()->text().section('/', 1), "4");
}

TEST_F(SearchBarTest, SortMenuHoldsTheTwelveCommandsAndRunsThem) {
    QStringList texts;
    for (QAction* a : window->SortMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts.size(), 12);
    EXPECT_EQ(texts.first(), "Shuffle List");
    EXPECT_EQ(texts.last(), "Sort By Date");

    TPlaylist* list = window->list();
    list->SetCurrentIndex(0);
    // actions() includes separators, so index 1 being Reverse List means none sits between the
    // first two items.
    window->SortMenu()->actions()[1]->trigger(); // Reverse List
    EXPECT_TRUE(list->Busy());
    Pump(20);
    EXPECT_FALSE(list->Busy());
    // On 200 entries the reverse moves the current entry from 0 to 199.
    EXPECT_EQ(list->CurrentIndex(), 199);
    EXPECT_EQ(list->EntryAt(0)->Title.get(), "199");
}

TEST_F(SearchBarTest, ClosingTheWindowStopsAWaitingJob) {
    TPlaylist* list = window->list();
    // The sort is queued and has not yet run when the window closes, and the close clears the
    // ordering's job right away.
    ordering->Order(TShuffle::Mode::Sort, 2);
    ASSERT_NE(ordering->Job(), nullptr);
    window->close();
    EXPECT_EQ(ordering->Job(), nullptr);
    Pump(20);
    // The close saved the list unsorted ("10" < "2") and then freed it.
    EXPECT_EQ(list->Count(), 0);
    // A second list with its own home reads the file the close wrote. Sorted as text, the titles
    // would read "0", "1", "10", so "2" at index 2 shows the original order.
    TPlaylist saved(home.path() + "/again/");
    saved.LoadPlaylistFile(home.path() + "/Playlist.kvl");
    ASSERT_GT(saved.Count(), 2);
    EXPECT_EQ(saved.EntryAt(0)->Title.get(), "0");
    EXPECT_EQ(saved.EntryAt(2)->Title.get(), "2");
}

TEST_F(SearchBarTest, TheBarsCloseButtonUnchecksTheMenuItem) {
    // The action is triggered only when it is unchecked, so it ends checked with the bar shown;
    // clicking the bar's button must then uncheck it through the window.
    ASSERT_TRUE(window->OnToggleSearch);
    // The window shows it through its menu item; the bar's own button closes it.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Search Playlist" && !a->isChecked())
            a->trigger();
    ASSERT_TRUE(window->SearchBarShown());
    bar->findChild<QPushButton*>("btnCloseSearch")->click();
    EXPECT_FALSE(window->SearchBarShown());
    EXPECT_FALSE(bar->IsOpen());
}

} // namespace
