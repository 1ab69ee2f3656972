// The media-player bus interface without a bus: what the Player interface
// answers and which player operations its methods call.
#include "desktop/mpris_adaptors.h"
#include "desktop/mpris_service.h"

#include <QCoreApplication>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The state hook returns the fixture's state on each call, so changing a field between calls
// changes the adaptor's next answer. The next and setPosition hooks only record what was asked,
// and setVolume writes back into state.volume so that Volume() reads it.
class Mpris : public ::testing::Test {
protected:
    TMprisState state;
    std::vector<std::string> calls;
    std::vector<int64_t> positions;
    std::unique_ptr<TMprisService> service;
    TMprisPlayerAdaptor* player = nullptr;

    void SetUp() override {
        state.status = TMprisState::Status::Playing;
        state.trackKey = "/music/a.wav";
        state.title = "Song";
        state.artist = "Band";
        state.album = "Record";
        // Times are in microseconds: a 180 s track with the position at 60 s.
        state.lengthUs = 180'000'000;
        state.positionUs = 60'000'000;
        state.seekable = true;
        state.hasTracks = true;
        TMprisHooks h;
        h.state = [this] { return state; };
        h.next = [this] { calls.push_back("next"); };
        h.setPosition = [this](int64_t us) { positions.push_back(us); };
        h.setVolume = [this](double v) { state.volume = v; };
        service = std::make_unique<TMprisService>(h);
        // The Player adaptor is a child of the service object, so the tests call its methods
        // directly, with no bus.
        player = service->findChild<TMprisPlayerAdaptor*>();
        ASSERT_NE(player, nullptr);
    }
    QDBusObjectPath TrackId() const {
        // The id is taken from the current state's metadata, so it follows trackKey.
        return TMprisService::Metadata(state).value("mpris:trackid").value<QDBusObjectPath>();
    }
};

TEST_F(Mpris, MetadataCarriesTheTagsOfThePlayingEntry) {
    const QVariantMap m = TMprisService::Metadata(state);
    EXPECT_EQ(m.value("xesam:title").toString(), "Song");
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Band"});
    EXPECT_EQ(m.value("xesam:album").toString(), "Record");
    EXPECT_EQ(m.value("mpris:length").toLongLong(), 180'000'000);
    // No cover is set in the state, so no picture key may appear.
    EXPECT_FALSE(m.contains("mpris:artUrl")) << "no cover, no picture";
    EXPECT_TRUE(TrackId().path().startsWith("/org/kestrune/track/"));

    state.trackKey = "/music/b.wav";
    EXPECT_NE(
        TMprisService::Metadata(state).value("mpris:trackid").value<QDBusObjectPath>(),
        TMprisService::Metadata(TMprisState{}).value("mpris:trackid").value<QDBusObjectPath>());
    // Nothing loaded: only the "no track" id.
    const QVariantMap none = TMprisService::Metadata(TMprisState{});
    // An empty state gives a map with exactly one key, the track id.
    EXPECT_EQ(none.size(), 1);
    EXPECT_EQ(none.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

TEST_F(Mpris, SeekingMovesWithinTheTrackAndPastItsEndGoesToTheNext) {
    // Seek is relative to positionUs, which the hooks never change: +10 s gives 70 s; -90 s would
    // give -30 s and becomes 0; +150 s gives 210 s, past the 180 s length, so next is called and
    // no position is recorded.
    player->Seek(10'000'000);
    player->Seek(-90'000'000); // before the start: the start
    player->Seek(150'000'000); // past the end: next track
    EXPECT_EQ(positions, (std::vector<int64_t>{70'000'000, 0}));
    EXPECT_EQ(calls, std::vector<std::string>{"next"});

    positions.clear();
    // SetPosition is absolute and is applied only for the current track's id and a position within
    // the length: 30 s is recorded, while the stale id and 200 s (beyond 180 s) are dropped.
    player->SetPosition(TrackId(), 30'000'000);
    player->SetPosition(QDBusObjectPath("/org/kestrune/track/Tother"), 40'000'000); // stale id
    player->SetPosition(TrackId(), 200'000'000); // beyond the length
    EXPECT_EQ(positions, std::vector<int64_t>{30'000'000});

    // When the state is not seekable, Seek records nothing, so the count stays at 1.
    state.seekable = false; // a stream
    player->Seek(1'000'000);
    EXPECT_EQ(positions.size(), 1u);
}

TEST_F(Mpris, PropertiesFollowThePlayerState) {
    const struct {
        TMprisState::Status status;
        const char* text;
        bool canPause;
    } cases[] = {{TMprisState::Status::Playing, "Playing", true},
                 {TMprisState::Status::Paused, "Paused", true},
                 {TMprisState::Status::Stopped, "Stopped", false}};
    for (const auto& c : cases) {
        state.status = c.status;
        EXPECT_EQ(player->PlaybackStatus(), c.text);
        // CanPause is true for Playing and Paused and false for Stopped.
        EXPECT_EQ(player->CanPause(), c.canPause) << c.text;
    }
    // 1.7 reaches state.volume as 1.0, and Volume reads that value back.
    player->SetVolume(1.7); // clamped to the slider's range
    EXPECT_EQ(player->Volume(), 1.0);
    state.repeat = true;
    EXPECT_EQ(player->LoopStatus(), "Track");
    state.hasTracks = false;
    EXPECT_FALSE(player->CanGoNext());
}

} // namespace
