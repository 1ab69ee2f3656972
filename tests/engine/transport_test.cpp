// Transport, track advance, sound controls and the now-playing state, driven
// through the recording audio port.
#include "engine_fixture.h"

#include <QElapsedTimer>

#include <set>

namespace {
// Delivers queued events so signals posted from the audio library's thread run here, on the test
// thread.
void ProcessPosted() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}
} // namespace

// Every test starts with the three entries a.wav, b.wav and c.wav in the playlist.
class Transport : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AddEntry("a.wav");
        AddEntry("b.wav");
        AddEntry("c.wav");
    }
    // Bare file name of the current entry, or an empty string when there is none.
    QString Playing() const {
        return player.CurrentEntry() ? player.CurrentEntry()->FileName.get().section('/', -1)
                                     : QString();
    }
};

TEST_F(Transport, PlayStartsTheSelectedOrFirstEntry) {
    player.PlayMedia();
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(port.ChannelIsActive(player.CurrentChannel()), ka::ACTIVE_PLAYING);
    EXPECT_TRUE(player.PositionTimerActive());
    EXPECT_TRUE(player.ProgressEnabled());
    // The default fake medium lasts 10 s at 4 bytes per sample frame: 44100 * 4 * 10 = 1,764,000
    // bytes, so the last position is 1,763,999.
    EXPECT_EQ(player.ProgressMaximum(), 44100 * 4 * 10 - 1);
    EXPECT_EQ(player.ChannelLabel(), "Stereo @ 44.1KHz");
    EXPECT_TRUE(player.MarqueeText().endsWith("[ 00:00:10 ]"));
    list.selected = 2;
    player.PlayMedia(); // playing again restarts with the selected entry
    Settle();
    EXPECT_EQ(Playing(), "c.wav");
    // Each start broadcasts "101", the same code the play switch sends.
    EXPECT_EQ(band, QStringList({"101", "101"}));
}

// No drive can be opened here: the door calls are checked at the audio port.
TEST_F(Transport, OpenButtonWorksTheFirstDrivesDoor) {
    int addFile = 0;
    // Clears the port log, presses the button and returns only the door calls; the callback stands
    // in for the playlist's add-file dialog.
    auto open = [&](bool hasDrive) {
        port.log.clear();
        player.OpenButton(hasDrive, [&] { ++addFile; });
        Settle();
        return port.callsNamed("CDDoor");
    };
    // No CD drive: the playlist's "Add File" dialog instead.
    EXPECT_TRUE(open(false).isEmpty());
    EXPECT_EQ(addFile, 1);

    // Door closed, a file playing: the door opens, the music goes on.
    player.PlayMedia();
    Settle();
    // The door state of drive 0 is queried first; CDDoor(0,1) then opens it.
    EXPECT_EQ(open(true), QStringList({"CDDoorIsOpen(0)", "CDDoor(0,1)"}));
    EXPECT_TRUE(player.IsPlaying());
    // Door open: it closes.
    EXPECT_EQ(open(true), QStringList({"CDDoorIsOpen(0)", "CDDoor(0,0)"}));
    EXPECT_TRUE(player.IsPlaying());

    // A CD track playing: stopped before the door opens.
    AddEntry("Track01.cda", FakeMedia{"CDStreamCreateFile"});
    list.selected = 3;
    player.PlayMedia();
    Settle();
    ASSERT_EQ(Playing(), "Track01.cda");
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(open(true), QStringList({"CDDoorIsOpen(0)", "CDDoor(0,1)"}));
    EXPECT_FALSE(player.IsPlaying());
    // The add-file callback runs only when there is no drive.
    EXPECT_EQ(addFile, 1);
}

TEST_F(Transport, NextAndPreviousWrapAround) {
    // Starting at the last index, next wraps to the first, and the selection follows.
    list.current = 2;
    player.NextMedia();
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.selected, 0);
    player.PreviousMedia();
    Settle();
    EXPECT_EQ(Playing(), "c.wav");
    player.PreviousMedia();
    Settle();
    EXPECT_EQ(Playing(), "b.wav");
    // "107" is next and "106" previous.
    EXPECT_EQ(band, QStringList({"107", "106", "106"}));
    // The previous medium is always freed before the next one opens.
    EXPECT_EQ(port.channels.size(), 2u); // one tempo stream over its source
}

TEST_F(Transport, EmptyPlaylistAndNothingLoadedDoNothing) {
    ListNavigator empty;
    player.SetPlaylist(&empty);
    player.PlayMedia();
    Settle();
    player.NextMedia();
    Settle();
    player.PreviousMedia();
    Settle();
    player.StopMedia();
    Settle();
    // The band is cleared after stop, so the check below covers only pause and resume.
    band.clear();
    player.PauseMedia(); // stop followed by pause does nothing
    Settle();
    player.ResumeMedia();
    Settle();
    // Handle 0 means no channel is loaded.
    EXPECT_EQ(player.CurrentChannel(), 0u);
    EXPECT_TRUE(band.isEmpty());
}

TEST_F(Transport, PauseTogglesAndPlayResumes) {
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    player.PauseMedia();
    Settle();
    EXPECT_TRUE(player.IsPaused());
    // Pausing also stops the fade timer.
    EXPECT_FALSE(player.FadeTimerActive());
    player.PauseMedia();
    Settle();
    // A second pause resumes the same channel.
    EXPECT_EQ(port.ChannelIsActive(ch), ka::ACTIVE_PLAYING);
    player.PauseMedia();
    Settle();
    player.PlayMedia(); // resumes instead of restarting
    Settle();
    EXPECT_EQ(player.CurrentChannel(), ch);
    EXPECT_EQ(port.ChannelIsActive(ch), ka::ACTIVE_PLAYING);
    // A pause that resumes is reported as "101", like play.
    EXPECT_EQ(band, QStringList({"101", "102", "101", "102", "101"}));
}

TEST_F(Transport, StopFreesAndShowsIdleState) {
    player.PlayMedia();
    Settle();
    player.StopMedia();
    Settle();
    EXPECT_EQ(player.CurrentChannel(), 0u);
    // Stop frees both the tempo stream and its source.
    EXPECT_TRUE(port.channels.empty());
    EXPECT_EQ(player.MarqueeText(), "--- Kestrune Player by: Korvanel ---");
    EXPECT_FALSE(player.ProgressEnabled());
    EXPECT_EQ(player.ProgressPosition(), 0);
    EXPECT_EQ(player.TimeText(), "<p align=\"right\">00:00:00 of 00:00:00</p>");
    // "105" is the stop code.
    EXPECT_EQ(band.last(), "105");
}

TEST_F(Transport, EndSignalIsPostedAndAdvances) {
    player.PlayMedia();
    Settle();
    // The fake library end callback only posts; the switch happens once events are processed.
    port.FireEndSync(player.CurrentChannel());
    EXPECT_EQ(Playing(), "a.wav"); // nothing runs on the library thread
    ProcessPosted();
    Settle();
    EXPECT_EQ(Playing(), "b.wav");
}

TEST_F(Transport, EndOfAReplacedMediumIsDropped) {
    player.PlayMedia();
    Settle();
    const ka::Handle first = player.CurrentChannel();
    // By the time the posted end runs, its channel is gone, so it must not advance the track.
    port.FireEndSync(first); // posted, then the user stops before it runs
    player.StopMedia();
    Settle();
    ProcessPosted();
    Settle();
    EXPECT_EQ(player.CurrentEntry()->FileName.get().section('/', -1), "a.wav");
    EXPECT_EQ(player.CurrentChannel(), 0u);
}

TEST_F(Transport, RepeatReplaysAndRestoresTheFadedVolume) {
    // Both flags are on; the single entry replays rather than a shuffled one.
    player.SetShuffle(true); // repeat wins over shuffle
    player.SetRepeat(true);
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    // Simulates a volume already lowered by the fade.
    port.ChannelSetAttribute(ch, ka::ATTRIB_VOL, 0.1f);
    player.TrackEnded();
    Settle();
    EXPECT_EQ(player.CurrentChannel(), ch);
    // The same channel is played again from the start instead of a new one being opened.
    EXPECT_TRUE(port.log.contains(QString("Play(%1,1)").arg(ch)));
    // The slider's default 82 gives 0.82.
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_VOL), 0.82f);
}

TEST_F(Transport, ReverseGoesToThePreviousEntry) {
    // With reverse set, the end of entry 1 leads to entry 0.
    list.reverse = true;
    list.selected = 1;
    player.PlayMedia();
    Settle();
    player.TrackEnded();
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
}

TEST_F(Transport, ShufflePlaysEveryEntryOnceBeforeAnyTwice) {
    // Eight entries in all.
    for (int i = 0; i < 5; ++i)
        AddEntry(QString("x%1.wav").arg(i));
    player.SetShuffle(true);
    player.PlayMedia();
    Settle();
    std::multiset<QString> played{Playing()};
    for (int i = 1; i < list.Count(); ++i) {
        player.TrackEnded();
        Settle();
        played.insert(Playing());
        // In shuffle the selection follows each chosen entry.
        EXPECT_EQ(list.selected, list.current);
    }
    // Eight plays gave eight distinct names, so no entry repeated before all had played.
    EXPECT_EQ(std::set<QString>(played.begin(), played.end()).size(), size_t(list.Count()));
    // Past the last unplayed entry, shuffle starts a new round instead of stopping.
    player.TrackEnded(); // all played: a new round starts
    Settle();
    EXPECT_NE(player.CurrentEntry(), nullptr);
}

TEST_F(Transport, MissingFileKeepsTheCurrentSong) {
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    TPlaylistEntry& gone = list.Add(home.filePath("gone.mp3"));
    player.RenderMyItem(&gone);
    Settle();
    // The missing file only reports on the title; the song keeps its channel and keeps playing.
    EXPECT_EQ(player.MarqueeText(), "File not found: " + home.filePath("gone.mp3"));
    EXPECT_EQ(player.CurrentChannel(), ch);
    EXPECT_EQ(port.ChannelIsActive(ch), ka::ACTIVE_PLAYING);
    EXPECT_EQ(Playing(), "a.wav");
}

TEST_F(Transport, UndecodableFileStopsThePlayer) {
    player.PlayMedia();
    Settle();
    FakeMedia nobody;
    // This entry exists but its medium cannot be opened; unlike a missing file, that frees the
    // playing channel as well.
    nobody.opener = "none";
    TPlaylistEntry& bad = AddEntry("bad.wav", nobody);
    player.RenderMyItem(&bad);
    Settle();
    EXPECT_EQ(player.MarqueeText(), "Error loading file");
    EXPECT_EQ(player.CurrentChannel(), 0u);
    EXPECT_TRUE(port.channels.empty());
    EXPECT_EQ(player.ProgressPosition(), 0);
}

TEST_F(Transport, FadeLowersTheLastSecondsLinearly) {
    player.SetFadeTime(5000);
    player.SetVolume(80);
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    auto at = [&](double seconds) {
        // Positions are bytes: seconds * 44100 frames * 4 bytes.
        port.channel(ch)->position = int64_t(seconds * 44100) * 4;
        player.FadeTick();
        return port.attribute(ch, ka::ATTRIB_VOL);
    };
    // At 4 s of a 10 s track, 6 s remain, more than the 5 s fade.
    EXPECT_FLOAT_EQ(at(4.0), 0.80f); // more than the fade time left: untouched
    // At 8 s, 2 s remain: 0.80 * 2 / 5 = 0.32.
    EXPECT_FLOAT_EQ(at(8.0), 0.32f);
    EXPECT_FLOAT_EQ(at(10.0), 0.0f);
    // Seeking back restores the slider's volume.
    player.EndSeek(0);
    Settle();
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_VOL), 0.80f);
    player.SetMute(true);
    // Muted, the fade leaves the volume at 0.
    EXPECT_FLOAT_EQ(at(9.0), 0.0f);
    player.SetMute(false);
    port.ChannelSetAttribute(ch, ka::ATTRIB_VOL, 0.5f);
    player.SetFadeTime(0);
    EXPECT_FLOAT_EQ(at(9.9), 0.5f); // no fade time: nothing changes
}

// The fade timer wakes the program only while something plays with a fade
// time set.
TEST_F(Transport, FadeTimerRunsOnlyWhilePlayingWithAFadeTime) {
    player.PlayMedia();
    Settle();
    EXPECT_FALSE(player.FadeTimerActive()) << "no fade time";
    player.SetFadeTime(3000);
    EXPECT_TRUE(player.FadeTimerActive()) << "fade time set while playing";
    player.PauseMedia();
    Settle();
    EXPECT_FALSE(player.FadeTimerActive()) << "paused";
    player.SetFadeTime(4000);
    EXPECT_FALSE(player.FadeTimerActive()) << "fade time changed while paused";
    player.PauseMedia(); // resumes
    Settle();
    EXPECT_TRUE(player.FadeTimerActive()) << "resumed";
    player.SetFadeTime(0);
    EXPECT_FALSE(player.FadeTimerActive()) << "fade time cleared";
    player.SetFadeTime(1000);
    player.StopMedia();
    Settle();
    EXPECT_FALSE(player.FadeTimerActive()) << "stopped";
}

TEST_F(Transport, MuteHoldsVolumeChangesUntilSwitchedOff) {
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    band.clear();
    player.SetMute(true);
    player.SetVolume(87);
    // The volume is stored while muted, but the channel stays silent.
    EXPECT_EQ(player.Volume(), 87);
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_VOL), 0.0f);
    player.ToggleMute();
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_VOL), 0.87f);
    // The mute code carries a suffix, "-1" when switched on and "0" when off; volume 87 is
    // "10387".
    EXPECT_EQ(band, QStringList({"104-1", "10387", "1040"}));
    EXPECT_EQ(player.InfoText(), "Volume : 87%");
}

TEST_F(Transport, SoundControlsMapOntoTheChannel) {
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    player.SetBalance(7);
    // A small balance of 7 snaps to centre.
    EXPECT_EQ(player.Balance(), 0);
    EXPECT_EQ(player.InfoText(), "Balance: center");
    player.SetBalance(35);
    // Pan is the balance over 100.
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_PAN), 0.35f);
    player.SetTempo(-28);
    // The tempo attribute is the negated slider value; pitch follows the same rule.
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_TEMPO), 28.0f);
    EXPECT_EQ(player.InfoText(), "Tempo: 28%");
    player.SetPitch(5);
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_TEMPO_PITCH), -5.0f);
    player.SetSamplerate(50000);
    EXPECT_FLOAT_EQ(port.attribute(ch, ka::ATTRIB_TEMPO_FREQ), 50000.0f);
    player.SetSamplerate(90000); // clamped to 1.3 x the native rate
    // The cap is 1.3 * 44100 = 57330.
    EXPECT_EQ(player.SampleRatePosition(), 57330);

    // A new channel gets every control; the rate returns to the native one.
    player.SetVolume(50);
    player.NextMedia();
    Settle();
    const ka::Handle next = player.CurrentChannel();
    EXPECT_FLOAT_EQ(port.attribute(next, ka::ATTRIB_VOL), 0.5f);
    EXPECT_FLOAT_EQ(port.attribute(next, ka::ATTRIB_PAN), 0.35f);
    EXPECT_FLOAT_EQ(port.attribute(next, ka::ATTRIB_TEMPO), 28.0f);
    EXPECT_FLOAT_EQ(port.attribute(next, ka::ATTRIB_TEMPO_PITCH), -5.0f);
    // Only the sample rate returns to the new medium's native 44100.
    EXPECT_FLOAT_EQ(port.attribute(next, ka::ATTRIB_TEMPO_FREQ), 44100.0f);
}

TEST_F(Transport, TimeDisplayFormatsAndSeekPreview) {
    TPlaylistEntry& song =
        AddEntry("song.wav", {"StreamCreateFile", 2, 44100, 44100 * 4 * 180}, 180);
    player.RenderMyItem(&song);
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    port.channel(ch)->position = 44100 * 4 * 60;
    player.UpdateTrackPosition();
    EXPECT_EQ(player.TimeText(), "<p align=\"right\">00:01:00 of 00:03:00</p>");
    player.ToggleTimeFormat();
    EXPECT_EQ(player.TimeText(), "<p align=\"right\">- 00:02:00 of 00:03:00</p>");
    player.ToggleTimeFormat();

    // Dragging moves the time display at once; the sound jumps on release.
    player.BeginSeek();
    // The position timer stops during a drag so its updates cannot overwrite the previewed time.
    EXPECT_FALSE(player.PositionTimerActive());
    player.UpdateProgressBar(44100 * 4 * 90);
    EXPECT_EQ(player.TimeText(), "<p align=\"right\">00:01:30 of 00:03:00</p>");
    // The playing position is untouched until the drag ends.
    EXPECT_EQ(port.channel(ch)->position, 44100 * 4 * 60);
    player.EndSeek(44100 * 4 * 90);
    Settle();
    EXPECT_EQ(port.channel(ch)->position, 44100 * 4 * 90);
    EXPECT_TRUE(player.PositionTimerActive());
}

// The application hands in a tick of its own (the animation tick): it takes
// over while the display runs, drives it, and stops with playback.
TEST_F(Transport, AHandedInPositionTickerTakesOverTheRunningDisplay) {
    // A ticker that fires only when Tick is called, so the test controls each update.
    class TManualTicker final : public TTicker {
    public:
        void start() override { running = true; }
        void stop() override { running = false; }
        bool isActive() const override { return running; }
        void Tick() { Q_EMIT timeout(); }
        bool running = false;
    };
    TPlaylistEntry& song =
        AddEntry("song.wav", {"StreamCreateFile", 2, 44100, 44100 * 4 * 180}, 180);
    player.RenderMyItem(&song);
    Settle();
    ASSERT_TRUE(player.PositionTimerActive());
    auto owned = std::make_unique<TManualTicker>();
    TManualTicker* ticker = owned.get();
    // Handed in while the display runs, the ticker is started at once.
    player.UsePositionTicker(std::move(owned));
    EXPECT_TRUE(ticker->running);
    port.channel(player.CurrentChannel())->position = 44100 * 4 * 60;
    ticker->Tick();
    EXPECT_EQ(player.TimeText(), "<p align=\"right\">00:01:00 of 00:03:00</p>");
    player.StopMedia();
    Settle();
    // Stopping playback stops the handed-in ticker too.
    EXPECT_FALSE(ticker->running);
}

TEST_F(Transport, ElapsedTimeBlinksWhilePaused) {
    player.PlayMedia();
    Settle();
    player.PauseMedia();
    Settle();
    // While paused each update flips visibility: hidden, shown, hidden.
    player.UpdateTrackPosition();
    EXPECT_FALSE(player.TimeVisible());
    player.UpdateTrackPosition();
    EXPECT_TRUE(player.TimeVisible());
    player.UpdateTrackPosition();
    // Resuming shows the time again, and later updates keep it shown.
    player.ResumeMedia();
    Settle();
    EXPECT_TRUE(player.TimeVisible());
    player.UpdateTrackPosition();
    EXPECT_TRUE(player.TimeVisible());
}

TEST_F(Transport, RemoteCommandsDriveTheTransport) {
    player.HandleRemoteCommand("101");
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
    // "103" plus a number sets the volume; "103ab" and the unknown "999" change nothing.
    player.HandleRemoteCommand("1037");
    Settle();
    EXPECT_EQ(player.Volume(), 7);
    player.HandleRemoteCommand("103ab");
    Settle();
    player.HandleRemoteCommand("999");
    Settle();
    EXPECT_EQ(player.Volume(), 7);
    player.HandleRemoteCommand("107");
    Settle();
    EXPECT_EQ(Playing(), "b.wav");
    player.HandleRemoteCommand("106");
    Settle();
    EXPECT_EQ(Playing(), "a.wav");
    player.HandleRemoteCommand("102");
    Settle();
    EXPECT_TRUE(player.IsPaused());
    // "104" without a suffix switches mute on from off.
    player.HandleRemoteCommand("104");
    Settle();
    EXPECT_TRUE(player.MuteFlag());
    player.HandleRemoteCommand("105");
    Settle();
    EXPECT_EQ(player.CurrentChannel(), 0u);
}
