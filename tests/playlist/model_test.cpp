// The list model: navigation, removal, moving, random rounds, texts, adding.
#include "app/debug_log.h"
#include "playlist/playlist.h"
#include "playlist/playlist_texts.h"
#include "playlist_test_env.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Each test gets a fresh temporary tree and a list built on its home/ path, so no test sees files
// written by another.
class PlaylistModel : public ::testing::Test {
protected:
    TempTree tree;
    TPlaylist list{tree.path(QStringLiteral("home/"))};

    // Entries are titled T0, T1, … and point at files under /nowhere, so tests can read back the
    // row order from titles alone; length gives every entry the same length, from which
    // TotalSeconds can be checked.
    void Fill(int n, int length = 0) {
        for (int i = 0; i < n; ++i)
            list.AddEntry(QStringLiteral("A%1").arg(i), QStringLiteral("T%1").arg(i), {}, {}, {},
                          {}, QStringLiteral("/nowhere/%1.mp3").arg(i), QStringLiteral(".mp3"),
                          length, 0, 0, false, false, false);
    }
    // Collects titles in row order so a whole reordering can be compared in one expectation.
    QStringList Titles() const {
        QStringList t;
        for (int i = 0; i < list.Count(); ++i)
            t << list.EntryAt(i)->Title.get();
        return t;
    }
    // Clears the selection first, so only the listed rows end up selected whatever earlier calls
    // left.
    void Select(std::initializer_list<int> rows) {
        list.SelectNone();
        for (int r : rows)
            list.SetSelected(r, true);
    }
};

} // namespace

// Fill(3, 100) gives three rows of 100 seconds each, so the total starts at 300 and drops by
// exactly one row's length after the delete.
TEST_F(PlaylistModel, EntryAtAndTotals) {
    Fill(3, 100);
    // EntryAt is range-checked at both ends and returns null, not a stale or wrapped row, for -1
    // and for Count().
    EXPECT_EQ(list.EntryAt(-1), nullptr);
    EXPECT_EQ(list.EntryAt(3), nullptr);
    EXPECT_NE(list.EntryAt(2), nullptr);
    EXPECT_EQ(list.TotalSeconds(), 300);
    list.DeleteEntry(1);
    // Index 7 is past the two remaining rows, so the count and the total stay as the first delete
    // left them.
    list.DeleteEntry(7); // out of range: nothing
    EXPECT_EQ(list.TotalSeconds(), 200);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(PlaylistModel, TransportNavigationWraps) {
    // With no rows, both navigation and random picking report -1 rather than a row.
    EXPECT_EQ(list.NextIndex(), -1);
    EXPECT_EQ(list.PickRandomEntry(), -1);
    Fill(3);
    list.SetCurrentIndex(2);
    // From the last row, next wraps round to row 0; from row 0, previous wraps to the last row.
    EXPECT_EQ(list.NextIndex(), 0);
    list.SetCurrentIndex(0);
    EXPECT_EQ(list.PreviousIndex(), 2);
    // PreviousIndex only computed a row and did not move the current one, so next from row 0 is
    // still 1.
    EXPECT_EQ(list.NextIndex(), 1);
    list.SetCurrentIndex(1);
    // With the first flag true the current row 1 is played again; with it false play moves on to
    // 2, and ReversedPlay turns that into a step back to 0.
    EXPECT_EQ(list.IndexAfterTrackEnd(true, false), 1);
    EXPECT_EQ(list.IndexAfterTrackEnd(false, false), 2);
    list.ReversedPlay = true;
    EXPECT_EQ(list.IndexAfterTrackEnd(false, false), 0);
}

TEST_F(PlaylistModel, RandomPicksCoverARoundBeforeRepeating) {
    Fill(6);
    QSet<int> seen;
    for (int i = 0; i < 6; ++i)
        seen.insert(list.PickRandomEntry());
    // Six picks over six rows give six distinct rows, so no row repeats within a round.
    EXPECT_EQ(seen.size(), 6);
    // Every entry played: the next pick starts a new round.
    const int next = list.PickRandomEntry();
    EXPECT_GE(next, 0);
    int played = 0;
    for (int i = 0; i < 6; ++i)
        played += list.EntryAt(i)->Played;
    // After the seventh pick only one entry is marked Played: the finished round's marks were
    // cleared and the new round holds just that pick.
    EXPECT_EQ(played, 1);
}

TEST_F(PlaylistModel, RemovingKeepsTheCurrentEntryConsistent) {
    Fill(5);
    list.SetCurrentIndex(3);
    Select({1, 3});
    list.RemoveSelected();
    EXPECT_EQ(Titles(), (QStringList{"T0", "T2", "T4"}));
    // The current row 3 was itself removed, so current goes to the row before it, old row 2, which
    // is row 1 once row 1 is also gone.
    EXPECT_EQ(list.CurrentIndex(), 1); // removing the current one moves to the one before
    list.SetCurrentIndex(0);
    Select({0});
    list.RemoveSelected();
    // The removed current row was row 0, with no row before it, so nothing is current.
    EXPECT_EQ(list.CurrentIndex(), -1);
    list.ClearPlaylist();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.CurrentIndex(), -1);
    // An empty list still shows the counter with zero-padded five-digit fields.
    EXPECT_EQ(list.CounterText(), QStringLiteral("00000 of 00000"));
}

// Five kinds of name: a missing plain file, a real file, an address with an upper-case scheme, an
// archive member (last argument true) and an https address.
TEST_F(PlaylistModel, RemoveBadFilesKeepsAddressesAndArchiveMembers) {
    const QString real = tree.write(QStringLiteral("ok.mp3"));
    list.AddFile(QStringLiteral("/gone/x.mp3"), 0, 0, false);
    list.AddFile(real, 0, 0, false);
    list.AddFile(QStringLiteral("HTTP://radio/x.mp3"), 0, 0, false);
    list.AddFile(QStringLiteral("/gone/a.zip/x.mp3"), 0, 0, true);
    list.AddFile(QStringLiteral("https://radio/secure"), 0, 0, false);
    list.SetCurrentIndex(2);
    list.RemoveBadFiles();
    // Only the missing plain file goes; addresses and archive members are kept although no file
    // exists at those paths.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.EntryAt(0)->FileName.get(), real);
    // Current was row 2, the HTTP address; one row before it was removed, so it is now row 1.
    EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST_F(PlaylistModel, MoveSelectedFollowsTheCurrentEntry) {
    Fill(6);
    list.SetCurrentIndex(2); // T2
    Select({3, 4});
    list.MoveSelected(-2);
    // Rows 3 and 4 move up two to rows 1 and 2; T1 and T2 shift down, and current follows T2 from
    // row 2 to row 4.
    EXPECT_EQ(Titles(), (QStringList{"T0", "T3", "T4", "T1", "T2", "T5"}));
    EXPECT_EQ(list.CurrentIndex(), 4);
    // The moved rows stay selected at their new places.
    EXPECT_TRUE(list.IsSelected(1) && list.IsSelected(2));
    // Against the top edge: nothing moves further once the first selected is at 0.
    list.MoveSelected(-1);
    // The first step puts the selection at rows 0 and 1; this second step and the next would push
    // row 0 above the top, so neither moves anything.
    list.MoveSelected(-1);
    EXPECT_EQ(Titles(), (QStringList{"T3", "T4", "T0", "T1", "T2", "T5"}));
    list.MoveSelected(-1);
    EXPECT_EQ(Titles(), (QStringList{"T3", "T4", "T0", "T1", "T2", "T5"}));
    Select({4});
    // The selected row 4 (T2) would land at row 7, past the last row 5, so nothing moves; the step
    // of 1 then takes it to row 5 and current follows.
    list.MoveSelected(3); // past the end: nothing
    list.MoveSelected(1);
    EXPECT_EQ(Titles(), (QStringList{"T3", "T4", "T0", "T1", "T5", "T2"}));
    EXPECT_EQ(list.CurrentIndex(), 5);
}

// The one-pass move gives what moving the items one at a time gives, for
// every kind of selection (runs, gaps, edges) and step.
TEST_F(PlaylistModel, MoveSelectedMatchesOneAtATimeMoves) {
    constexpr int n = 12;
    Fill(n);
    // A fixed seed makes the 300 rounds repeat exactly, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Steps run from -4 to 4; a step of 0 must leave order and selection unchanged.
        const int delta = int(random() % 9) - 4;
        std::vector<int> order(n), selected(n);
        for (int i = 0; i < n; ++i) {
            // Entry numbers are read back from titles such as T7 by dropping the first letter.
            order[size_t(i)] = list.EntryAt(i)->Title.get().mid(1).toInt();
            selected[size_t(i)] = random() % 3 == 0;
            // Every row's selection is set anew each round, so rounds do not inherit selections.
            list.SetSelected(i, selected[size_t(i)] != 0);
        }
        const int current = int(random() % n);
        list.SetCurrentIndex(current);
        // The current entry's number, to check below that current follows the entry and not the
        // row.
        const int currentId = order[size_t(current)];
        // The reference: one erase and insert per selected item.
        auto moveOne = [&](int from, int to) {
            const int id = order[size_t(from)];
            order.erase(order.begin() + from);
            order.insert(order.begin() + to, id);
            selected.erase(selected.begin() + from);
            selected.insert(selected.begin() + to, 1);
        };
        if (delta < 0) {
            // Walking top-down, the topmost selected item is met first; if it would go above row 0
            // the loop stops before any move, so such a step moves nothing. Items below a moved
            // one keep their indexes, so the walk can go on from i + 1.
            for (int i = 0; i < n && !(selected[size_t(i)] && i + delta < 0); ++i)
                if (selected[size_t(i)])
                    moveOne(i, i + delta);
        } else if (delta > 0) {
            // The mirror case: walking bottom-up, a step that would take the lowest selected item
            // past the last row moves nothing.
            for (int i = n - 1; i >= 0 && !(selected[size_t(i)] && i + delta >= n); --i)
                if (selected[size_t(i)])
                    moveOne(i, i + delta);
        }
        list.MoveSelected(delta);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(list.EntryAt(i)->Title.get().mid(1).toInt(), order[size_t(i)])
                << "round " << round << " delta " << delta;
            ASSERT_EQ(list.IsSelected(i), selected[size_t(i)] != 0) << "round " << round;
        }
        // The entry that was current before the move must still be current wherever it went.
        ASSERT_EQ(list.CurrentEntry()->Title.get().mid(1).toInt(), currentId);
    }
}

TEST_F(PlaylistModel, BusyListIgnoresCommands) {
    Fill(2);
    // While a batch is open the list is busy: selecting, removing, clearing and command-line adds
    // are all dropped, so the count stays 2.
    list.BeginBatch();
    EXPECT_TRUE(list.Busy());
    list.SelectAll();
    list.RemoveSelected();
    list.ClearPlaylist();
    list.AddCommandLineItem(tree.write(QStringLiteral("x.mp3")));
    EXPECT_EQ(list.Count(), 2);
    int resets = 0;
    QObject::connect(&list, &TPlaylist::listReset, [&] { ++resets; });
    // Entries added directly during a batch raise no reset each; EndBatch sends a single listReset
    // for the whole batch.
    list.AddEntry(std::make_unique<TPlaylistEntry>());
    list.AddEntry(std::make_unique<TPlaylistEntry>());
    EXPECT_EQ(resets, 0); // one notification at the end of the batch
    list.EndBatch(false);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(list.Busy());
}

TEST_F(PlaylistModel, SettingsRanges) {
    list.SetDisplayFormat(7);
    // An out-of-range display format 7 ends up as 2, and an out-of-range counter mode 5 as 0.
    EXPECT_EQ(list.DisplayFormat, 2);
    list.SetCounterMode(5);
    EXPECT_EQ(list.CounterMode, 0);
}

TEST(PlaylistTexts, LengthsAndCounters) {
    // These free functions are called without the fixture, so the application object is made here.
    EnsureTestApplication();
    // Under an hour is shown as minutes and seconds; 3600 switches to hours; a negative length
    // gives an empty text.
    EXPECT_EQ(FormatEntryLength(3599), QStringLiteral("[59:59]"));
    EXPECT_EQ(FormatEntryLength(3600), QStringLiteral("[01:00:00]"));
    EXPECT_EQ(FormatEntryLength(0), QStringLiteral("[00:00]"));
    EXPECT_EQ(FormatEntryLength(-1), QString());
    // 90061 = 86400 + 3600 + 60 + 1, so one whole day is shown apart from 01:01:01.
    EXPECT_EQ(CounterText(1, 0, 1, 90061), QStringLiteral("Time [01 day(s) 01:01:01]"));
    EXPECT_EQ(CounterText(1, 0, 1, 3661), QStringLiteral("Time [01:01:01]"));
    // Mode 0 shows the zero-based index 2 as position 3; fields are padded to five digits, and a
    // six-digit count is shown whole, not cut.
    EXPECT_EQ(CounterText(0, 2, 120, 0), QStringLiteral("00003 of 00120"));
    EXPECT_EQ(CounterText(0, 0, 123456, 0), QStringLiteral("00001 of 123456"));
}

TEST(PlaylistTexts, RowTextsByFormat) {
    EnsureTestApplication();
    TPlaylistEntry e;
    e.Artist.set(QStringLiteral(" Band "));
    e.Title.set(QStringLiteral(" Song"));
    e.setFileName(QStringLiteral("/music/rock/Band - Song.mp3"));
    // Index 11 with the flag true gives the prefix "12. "; format 2 joins the trimmed artist and
    // title with " - ", format 1 is the file name, format 0 the full path.
    EXPECT_EQ(RowText(e, 11, true, 2), QStringLiteral("12. Band - Song"));
    EXPECT_EQ(RowText(e, 0, false, 1), QStringLiteral("Band - Song.mp3"));
    EXPECT_EQ(RowText(e, 0, false, 0), QStringLiteral("/music/rock/Band - Song.mp3"));
    auto fitsIn = [](int n) { return [n](const QString& s) { return s.size() <= n; }; };
    // The full path is 27 characters; replacing the leading folder with "..." gives 25, which fits
    // in 26.
    EXPECT_EQ(ShortenPath(QStringLiteral("/music/rock/Band - Song.mp3"), fitsIn(26)),
              QStringLiteral("/.../rock/Band - Song.mp3"));
    // When no shortened form fits, the bare file name is returned even though it is longer than
    // the limit.
    EXPECT_EQ(ShortenPath(QStringLiteral("/music/rock/Band - Song.mp3"), fitsIn(5)),
              QStringLiteral("Band - Song.mp3"));
}

TEST_F(PlaylistModel, AddFileNamesEntriesFromTheFileName) {
    list.AddFile(QStringLiteral("/m/Artist - Title.FLAC"), 0, 0, false);
    list.AddFile(QStringLiteral("/m/NoHyphen.ogg"), 0, 0, false);
    const TPlaylistEntry& a = *list.EntryAt(0);
    // The file name splits at " - " with the spaces kept on each side; the extension is
    // lower-cased and cut to four characters, ".fla".
    EXPECT_EQ(a.Artist.get(), QStringLiteral("Artist "));
    EXPECT_EQ(a.Title.get(), QStringLiteral(" Title"));
    EXPECT_EQ(a.Ext.get(), QStringLiteral(".fla"));
    EXPECT_EQ(a.TagsRead, 0);
    // With no hyphen the artist is a fixed placeholder and the title the name without its
    // extension.
    EXPECT_EQ(list.EntryAt(1)->Artist.get(), QStringLiteral("Unknown Artist"));
    EXPECT_EQ(list.EntryAt(1)->Title.get(), QStringLiteral("NoHyphen"));
    // The first entry added to an unfocused list becomes current and focused.
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(list.FocusedIndex(), 0);
}

TEST_F(PlaylistModel, AddFileToPlaylistByKind) {
    const QString song = tree.write(QStringLiteral("in/a.mp3"), "12345");
    tree.write(QStringLiteral("in/sub/b.ogg"));
    tree.write(QStringLiteral("in/notes.txt"));
    tree.write(QStringLiteral("in/noext"));
    tree.write(QStringLiteral("pl.m3u"), "/far/x.mp3\n");
    QFile::link(song, tree.path(QStringLiteral("link.mp3")));
    QFile::link(tree.path(QStringLiteral("in")), tree.path(QStringLiteral("dirlink.mp3")));
    tree.write(QStringLiteral("song.desktop"),
               "[Desktop Entry]\nType=Link\nName=x\nURL=file://" + song.toUtf8() + "\n");
    tree.write(QStringLiteral("folder.desktop"), "[Desktop Entry]\nType=Link\nURL=file://" +
                                                     tree.path(QStringLiteral("in")).toUtf8() +
                                                     "\n");

    list.AddFileToPlaylist(song);
    EXPECT_EQ(list.Count(), 1);
    // The five bytes written make the entry's Size 5.
    EXPECT_EQ(list.EntryAt(0)->Size, 5);
    list.AddFileToPlaylist(tree.path(QStringLiteral("in/notes.txt")));
    list.AddFileToPlaylist(tree.path(QStringLiteral("in/noext")));
    // A text file and a file with no extension add nothing.
    EXPECT_EQ(list.Count(), 1);
    // A symbolic link and a desktop shortcut of type Link both add the file they point at, not
    // their own path.
    list.AddFileToPlaylist(tree.path(QStringLiteral("link.mp3")));
    list.AddFileToPlaylist(tree.path(QStringLiteral("song.desktop")));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.EntryAt(1)->FileName.get(), song); // the shortcut's target
    EXPECT_EQ(list.EntryAt(2)->FileName.get(), song);
    list.AddFileToPlaylist(
        tree.path(QStringLiteral("folder.desktop"))); // a link to a folder: nothing
    EXPECT_EQ(list.Count(), 3);
    list.AddFileToPlaylist(tree.path(QStringLiteral("pl.m3u")));
    EXPECT_EQ(list.Count(), 4);
    list.AddFileToPlaylist(tree.path(QStringLiteral("in")));
    // The folder adds a.mp3 and sub/b.ogg only; notes.txt and noext are skipped, and b.ogg is
    // last.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.EntryAt(5)->FileName.get(), tree.path(QStringLiteral("in/sub/b.ogg")));
    // Entries found in a folder get a nonzero Date.
    EXPECT_NE(list.EntryAt(5)->Date, 0);
    // An internet address becomes an entry, as the add-address dialog makes it.
    list.AddFileToPlaylist(QStringLiteral("http://radio.example/live.mp3"));
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.EntryAt(6)->FileName.get(), "http://radio.example/live.mp3");
}

TEST_F(PlaylistModel, FolderScanLoadsPlaylistsAndHonoursSubFolders) {
    tree.write(QStringLiteral("d/a.mp3"));
    tree.write(QStringLiteral("d/list.m3u"), "/elsewhere/z.ogg\n");
    tree.write(QStringLiteral("d/deeper/b.mp3"));
    list.AddSubFolders = false;
    int started = 0, ended = 0;
    QObject::connect(&list, &TPlaylist::scanStarted, [&] { ++started; });
    QObject::connect(&list, &TPlaylist::scanEnded, [&] { ++ended; });
    list.AddFolderCommand(tree.path(QStringLiteral("d")));
    // Without sub-folders the scan adds a.mp3 and the one line of list.m3u, and signals start and
    // end once each.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    list.AddSubFolders = true;
    list.AddFolderCommand(tree.path(QStringLiteral("d")));
    // With sub-folders the same three files are added again on top of the first two: entries
    // already present are not skipped.
    EXPECT_EQ(list.Count(), 5);
}

TEST_F(PlaylistModel, StopDuringAScanKeepsWhatWasAdded) {
    for (int i = 0; i < 50; ++i)
        tree.write(QStringLiteral("many/%1.mp3").arg(i));
    int pumps = 0;
    // ProcessEvents is called when the scan pumps the queue; stopping from inside it stands for a
    // click handled there.
    list.ProcessEvents = [&] {
        if (++pumps == 1)
            list.StopScan(); // a click on "&Stop" arriving while the queue is pumped
    };
    // A second way to stop, from the per-folder signal once ten entries exist, in case the pump
    // hook comes too late.
    QObject::connect(&list, &TPlaylist::scanFolder, &list, [&] {
        if (list.Count() == 10)
            list.StopScan();
    });
    list.AddFolderCommand(tree.path(QStringLiteral("many")));
    // Whatever was added before the stop stays, and the list is no longer busy afterwards.
    EXPECT_GE(list.Count(), 1);
    EXPECT_LE(list.Count(), 10);
    EXPECT_FALSE(list.Busy());
}

// Names handed over by later starts while a folder scan pumps the queue are
// not dropped as a busy list drops a click: they follow the scan, in order,
// also when one of them is itself a folder whose scan lets more arrive.
TEST_F(PlaylistModel, NamesHandedOverDuringAScanFollowIt) {
    for (int i = 0; i < 3; ++i)
        tree.write(QStringLiteral("scan/%1.mp3").arg(i));
    tree.write(QStringLiteral("inner/x.mp3"));
    const QString later1 = tree.write(QStringLiteral("later1.mp3"));
    const QString later2 = tree.write(QStringLiteral("later2.mp3"));
    const QString later3 = tree.write(QStringLiteral("later3.mp3"));
    int pumps = 0;
    list.ProcessEvents = [&] {
        ++pumps;
        if (pumps == 1) {
            list.AddCommandLineItem(later1);
            // A folder among the handed-over names: its own scan pumps again, which lets later3
            // arrive in the middle of it.
            list.AddCommandLineItem(tree.path(QStringLiteral("inner")));
            list.AddCommandLineItem(later2);
        } else if (pumps == 2) {
            list.AddCommandLineItem(later3); // arrives during the inner folder's scan
        }
    };
    // Lets the scan's clock pass its 15 ms pump interval, so the first scan pumps at its first
    // file.
    QThread::msleep(20); // the first scan pumps at its first file
    list.AddFolderCommand(tree.path(QStringLiteral("scan")));
    ASSERT_GE(pumps, 1);
    QThread::msleep(20);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(pumps, 2) << "the inner folder's scan did not pump";
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << QFileInfo(list.EntryAt(i)->FileName.get()).fileName();
    ASSERT_EQ(names.size(), 7) << names.join(' ').toStdString();
    QStringList scanned = names.mid(0, 3); // in the folder's own order
    // The first three come in the folder's order, which is not fixed, so they are compared sorted.
    scanned.sort();
    EXPECT_EQ(scanned, QStringList({"0.mp3", "1.mp3", "2.mp3"}));
    // The handed-over names follow in arrival order, with the inner folder's x.mp3 in its place
    // between later1 and later2.
    EXPECT_EQ(names.mid(3), QStringList({"later1.mp3", "x.mp3", "later2.mp3", "later3.mp3"}));
    EXPECT_FALSE(list.Busy());
}

// A failure inside a command (here the queue pump of a folder scan throws)
// ends its batch and its scan: the list takes commands again, the adding box
// is told the scan ended, nothing points at the finished scan, and the
// failure is in the debug log.
TEST_F(PlaylistModel, AFailureInsideACommandEndsItsBatchAndScan) {
    for (int i = 0; i < 5; ++i)
        tree.write(QStringLiteral("scan/%1.mp3").arg(i));
    QStringList log;
    SetDebugLogSink([&](const QString& line) { log << line; });
    int begun = 0, ended = 0, scans = 0;
    QObject::connect(&list, &TPlaylist::batchBegun, [&] { ++begun; });
    QObject::connect(&list, &TPlaylist::batchEnded, [&] { ++ended; });
    QObject::connect(&list, &TPlaylist::scanEnded, [&] { ++scans; });
    // The scan pumps the queue at most every 15 ms of its clock: once that
    // clock has run longer, a new scan pumps at its first file.
    list.ProcessEvents = [] {};
    list.AddFolderCommand(tree.path(QStringLiteral("scan")));
    list.ClearPlaylist();
    QThread::msleep(20);
    // Counters are reset so only the failing scan is counted.
    begun = ended = scans = 0;
    list.ProcessEvents = [] { throw std::runtime_error("no memory for the queue"); };
    list.AddFolderCommand(tree.path(QStringLiteral("scan")));
    // The sink and the hook are detached before the checks so nothing later reaches the captured
    // log or the throw.
    SetDebugLogSink(nullptr);
    list.ProcessEvents = {};
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(list.Busy());
    EXPECT_FALSE(list.Scanning());
    // The scan has ended, so stopping must have no effect.
    list.StopScan(); // must not reach the scan that is gone
    EXPECT_EQ(log.filter(QStringLiteral("no memory for the queue")).size(), 1)
        << log.join('\n').toStdString();
    const int before = list.Count();
    // A plain add works again, showing the failed command left the list taking commands.
    list.AddFiles({tree.path(QStringLiteral("scan/0.mp3"))});
    EXPECT_EQ(list.Count(), before + 1);
}
