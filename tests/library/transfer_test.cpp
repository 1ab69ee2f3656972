// Entries crossing between the playlist and the library: every field comes
// over byte for byte, each side owns its own record (removing one side's
// entry leaves the other intact — AddressSanitizer checks the reads), and
// nothing crosses while either side is busy.
#include "library/library.h"
#include "library/library_transfer.h"
#include "library_test_env.h"
#include "playlist/playlist.h"

#include <QCoreApplication>

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "library_transfer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class Transfer : public ::testing::Test {
protected:
    Transfer() {
        App();
        for (int i = 0; i < 4; ++i)
            playlist.AddEntry(FullEntry(i, QStringLiteral("/nowhere/%1.mp3").arg(i)));
    }
    LibraryHome home;
    TPlaylist playlist{home.path()};
    TLibrary library{home.path()};
};

TEST_F(Transfer, AllFourteenFieldsArriveByteForByteAndSurviveARestart) {
    // Zero size and date on a file that exists would be looked up when adding
    // by name; a transfer copies them as they are.
    playlist.EntryAt(1)->Size = 0;
    playlist.EntryAt(1)->Date = 0;
    playlist.EntryAt(1)->setFileName(home.write("real.mp3", "12345"));
    playlist.SetSelected(1, true);
    playlist.SetSelected(3, true);
    ASSERT_TRUE(TransferToMediaLibrary(playlist, library, false));
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.EntryAt(0)->toBytes(), playlist.EntryAt(1)->toBytes());
    EXPECT_EQ(library.EntryAt(1)->toBytes(), playlist.EntryAt(3)->toBytes());
    EXPECT_NE(library.EntryAt(0), playlist.EntryAt(1));

    ASSERT_TRUE(TransferToMediaLibrary(playlist, library, true));
    ASSERT_EQ(library.Count(), 6);
    library.Shutdown();
    TLibrary again(home.path());
    again.LoadStartupLibrary();
    ASSERT_EQ(again.Count(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.EntryAt(2 + i)->toBytes(), playlist.EntryAt(i)->toBytes()) << i;
}

TEST_F(Transfer, RemovingFromTheLibraryLeavesThePlaylistCopyIntact) {
    ASSERT_TRUE(TransferToMediaLibrary(playlist, library, true));
    const QByteArray before = playlist.EntryAt(2)->toBytes();
    library.RemoveLibraryEntries(true); // frees every library record
    ASSERT_EQ(playlist.Count(), 4);
    EXPECT_EQ(playlist.EntryAt(2)->toBytes(), before); // read after the library's free

    // And back: the playlist's removal leaves the library's copy.
    library.AddLibraryEntry(FullEntry(9, "/nowhere/nine.mp3"), false);
    library.SelectAll();
    ASSERT_TRUE(SendEntriesToPlaylist(library, playlist, false));
    ASSERT_EQ(playlist.Count(), 5);
    EXPECT_EQ(playlist.EntryAt(4)->toBytes(), library.EntryAt(0)->toBytes());
    playlist.ClearPlaylist();
    EXPECT_EQ(library.EntryAt(0)->Artist.get(), "Artist 9");
}

TEST_F(Transfer, NothingCrossesWhileEitherSideIsBusy) {
    library.BeginBulkChange();
    EXPECT_FALSE(TransferToMediaLibrary(playlist, library, true));
    EXPECT_FALSE(SendEntriesToPlaylist(library, playlist, true));
    library.EndBulkChange();
    playlist.BeginBatch();
    EXPECT_FALSE(TransferToMediaLibrary(playlist, library, true));
    EXPECT_FALSE(SendEntriesToPlaylist(library, playlist, true));
    playlist.EndBatch(false);
    EXPECT_EQ(library.Count(), 0);
    EXPECT_EQ(playlist.Count(), 4);
    TPlaylist empty(home.path("empty/"));
    EXPECT_FALSE(TransferToMediaLibrary(empty, library, true));
}

} // namespace
