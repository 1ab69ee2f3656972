// The engine driving the real playlist model.
#include "engine/playlist_link.h"
#include "engine_fixture.h"
#include "playlist/playlist.h"

// Replaces the fixture's plain list with a TPlaylistLink over a real TPlaylist, so the player's
// transport commands and the model's own calls, such as PlayIndex, both go through the model's
// current and focused indexes.
class PlaylistLink : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player.SetPlaylist(&link); // the fixture's plain list gives way to the model
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            auto e = TPlaylistEntry::FromFileName(MakeFile(name));
            e->TagsRead = 1;
            e->Length = 10;
            playlist.AddEntry(std::move(e));
        }
    }
    QString Playing() const {
        return player.CurrentEntry() ? player.CurrentEntry()->FileName.get().section('/', -1)
                                     : QString();
    }
    // Declared before link so it is built first; link takes references to the player from
    // EngineTest and to this model.
    TPlaylist playlist{home.path()};
    TPlaylistLink link{player, playlist};
};

TEST_F(PlaylistLink, DoubleClickAndTransportWalkTheList) {
    // The check that follows runs before any Settle, so this call has already made b.wav the
    // player's current entry.
    playlist.PlayIndex(1); // what a double-click or Enter does
    EXPECT_EQ(Playing(), "b.wav");
    player.NextMedia();
    Settle();
    EXPECT_EQ(Playing(), "c.wav");
    EXPECT_EQ(playlist.CurrentIndex(), 2);
    EXPECT_EQ(playlist.FocusedIndex(), 2);
    // From c.wav, the last entry, Next wraps round to a.wav.
    player.NextMedia();
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
    // With ReversedPlay set, a track end steps backwards, so from a.wav the list wraps to c.wav.
    playlist.ReversedPlay = true;
    player.TrackEnded();
    Settle();
    EXPECT_EQ(Playing(), "c.wav");
}

// One start plus two track ends give three plays; sorting them ignores the random order and checks
// that each entry came up exactly once.
TEST_F(PlaylistLink, ShuffleUsesTheListsRandomRound) {
    player.SetShuffle(true);
    player.PlayMedia();
    Settle();
    QStringList played{Playing()};
    for (int i = 1; i < 3; ++i) {
        player.TrackEnded();
        Settle();
        played << Playing();
    }
    played.sort();
    EXPECT_EQ(played, QStringList({"a.wav", "b.wav", "c.wav"}));
}

TEST_F(PlaylistLink, RemovingThePlayingEntryIsForgotten) {
    playlist.PlayIndex(0);
    Settle();
    ASSERT_NE(player.CurrentEntry(), nullptr);
    // The entry after the playing one is looked up first; clearing must then drop the current
    // entry while its channel keeps sounding, and StopMedia ends that sound before teardown.
    link.EntryAt(1); // the next entry looked up (for the gapless cue) meanwhile
    playlist.ClearPlaylist();
    EXPECT_EQ(player.CurrentEntry(), nullptr);
    EXPECT_NE(player.CurrentChannel(), 0u); // the sound goes on
    player.StopMedia();
    Settle();
}
