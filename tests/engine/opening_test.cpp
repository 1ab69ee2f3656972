// Engine start-up and how one entry becomes the current channel: which
// openers run in which order with which flags.
#include "engine_fixture.h"

#include "app/common_proc.h"

#include <thread>

namespace {
// Same text as the port's log: "0x" followed by unpadded lower-case hex.
QString Hex(uint32_t v) {
    return "0x" + QString::number(v, 16);
}
} // namespace

TEST_F(EngineTest, InitChecksVersionFallsBackToSilenceAndConfigures) {
    // A version the player does not accept stops start-up before any Init call.
    port.version = 0x02030000;
    EXPECT_EQ(player.InitEngine(), TPlayer::InitResult::IncorrectVersion);
    EXPECT_TRUE(port.callsNamed("Init").isEmpty());

    port.version = ka::VERSION;
    port.deviceWorks = false;
    // Device 3 fails, so the player tries device 0 at the same 48000 and succeeds.
    player.SetOutputDevice(3);
    player.SetOutputFrequency(48000);
    EXPECT_EQ(player.InitEngine(), TPlayer::InitResult::Ok);
    EXPECT_EQ(port.callsNamed("Init"), QStringList({"Init(3,48000)", "Init(0,48000)"}));
    // callsNamed matches by prefix, so the SetConfigPtr line is in this list; the order and values
    // of the five settings are fixed.
    EXPECT_EQ(port.callsNamed("SetConfig"),
              QStringList({"SetConfig(0x10105,0)", "SetConfig(0x10700,0)", "SetConfig(0x15,1)",
                           "SetConfig(0xf,0)", "SetConfigPtr(17,)"}));

    port.silentDeviceWorks = false;
    // With device 3 and device 0 both failing, start-up ends with SoundEngineFailed.
    EXPECT_EQ(player.InitEngine(), TPlayer::InitResult::SoundEngineFailed);
}

TEST_F(EngineTest, OpenersRunInTheirFixedOrder) {
    // Seventeen steps: the generic stream is tried first and the CD last.
    EXPECT_EQ(
        player.Opener().StepNames(),
        QStringList({"StreamCreateFile", "MusicLoad", "WMA", "MPC", "OFR", "WV", "SPX", "FLAC",
                     "MIDI", "APE", "AAC", "ALAC", "AC3", "TTA", "ADX", "OPUS", "CD"}));
}

TEST_F(EngineTest, ModuleOpensAfterTheGenericStreamWithItsFlags) {
    player.SetModuleSurround(ka::MUSIC_SURROUND);
    player.SetModuleRamping(ka::MUSIC_RAMPS);
    player.SetOutputFrequency(22050);
    const QString xm = MakeFile("tune.xm", {"MusicLoad"});
    // The file is registered for MusicLoad, so the first StreamCreateFile attempt returns 0 and
    // the chain moves on.
    EXPECT_NE(player.OpenChannel(xm, TChannelOpener::DecodeForTempo), 0u);
    const uint32_t flags = ka::MUSIC_SURROUND | ka::MUSIC_RAMPS | ka::MUSIC_PRESCAN |
                           ka::MUSIC_STOPBACK | ka::STREAM_DECODE;
    // The whole log is compared, so no opener after MusicLoad ran; the module flags add prescan,
    // stop-back and decode to the chosen surround and ramping.
    EXPECT_EQ(port.log,
              QStringList({"StreamCreateFile(" + xm + "," + Hex(ka::STREAM_DECODE) + ")",
                           "MusicRate(22050)", "MusicLoad(" + xm + "," + Hex(flags) + ")"}));
}

TEST_F(EngineTest, MidiAndPlayableModeFlags) {
    const QString mid = MakeFile("song.mid", {"MidiStreamCreateFile"});
    EXPECT_NE(player.OpenChannel(mid, TChannelOpener::Playable), 0u);
    // Playable mode passes no decode flag, so the flags are 0x0.
    EXPECT_EQ(port.log.last(), "MidiStreamCreateFile(" + mid + ",0x0)");
    EXPECT_TRUE(port.log.contains("MidiRate(44100)"));
    // log[1] is the MusicRate line, written just before MusicLoad's attempt.
    EXPECT_TRUE(port.log[0].startsWith("StreamCreateFile"));
    EXPECT_TRUE(port.log[2].startsWith("MusicLoad"));
}

TEST_F(EngineTest, CdTrackNameOpensItsTrackUnlessTheDoorIsOpen) {
    // No such file exists, yet the name alone leads to the CD opener.
    const QString name = home.filePath("Track03.cda"); // no such file
    player.OpenChannel(name, TChannelOpener::DecodeForTempo);
    // Track03 is asked for as track 2.
    const QString expected = QString("CDStreamCreate(%1,2,%2)")
                                 .arg(CDDriveIndex(home.path()))
                                 .arg(Hex(ka::STREAM_DECODE));
    EXPECT_EQ(port.callsNamed("CDStreamCreate"), QStringList({expected}));

    port.log.clear();
    port.doorOpen = true;
    player.OpenChannel(name, TChannelOpener::DecodeForTempo);
    EXPECT_TRUE(port.callsNamed("CDStream").isEmpty());
    // With the door open the door is checked and no CD stream is created.
    EXPECT_TRUE(port.log.contains("CDDoorIsOpen(0)"));

    // Case in "Track" is ignored; anything but digits after it, or any other name, gives 0.
    EXPECT_EQ(TChannelOpener::CdTrackNumber("/media/cd/Track05.cda"), 5);
    EXPECT_EQ(TChannelOpener::CdTrackNumber("/media/cd/TRACK12.cda"), 12);
    EXPECT_EQ(TChannelOpener::CdTrackNumber("/media/cd/Trackxx.cda"), 0);
    EXPECT_EQ(TChannelOpener::CdTrackNumber("/media/cd/song.cda"), 0);
}

TEST_F(EngineTest, MonoAndStereoPlayThroughATempoStream) {
    // Mono at 22050 Hz: 220500 bytes is 5 s at 44100 bytes a second.
    TPlaylistEntry& mono = AddEntry("mono.mp3", {"StreamCreateFile", 1, 22050, 22050 * 2 * 5});
    player.RenderMyItem(&mono);
    Settle();
    EXPECT_EQ(port.callsNamed("TempoCreate").size(), 1);
    EXPECT_TRUE(port.callsNamed("TempoCreate")[0].endsWith(",0x10003)"));
    EXPECT_EQ(player.ChannelLabel(), "Mono @ 22.1KHz");
    // 22050 / 100 = 220.5, rounded half to even to 220.
    EXPECT_EQ(player.SampleRateRange().step, 220); // 220.5, half to even
    const QStringList syncs = port.callsNamed("SetSync");
    ASSERT_EQ(syncs.size(), 3);
    EXPECT_TRUE(syncs[0].endsWith(",2,0)"));  // end signal
    EXPECT_TRUE(syncs[1].endsWith(",14,0)")); // the output device failed
    // The next entry is opened two seconds before the end (5 s of mono 16-bit).
    EXPECT_TRUE(syncs[2].endsWith(",0,132300)")) << syncs[2].toStdString();
}

TEST_F(EngineTest, SurroundPlaysAsAPlainStreamAndEightChannelsAreRefused) {
    QStringList boxes;
    QObject::connect(&player, &TPlayer::messageBox, [&](const QString& t) { boxes << t; });
    // Six channels at 48000 Hz are first opened decode-only, and no tempo stream is made for them.
    TPlaylistEntry& surround = AddEntry("surround.flac", {"StreamCreateFile", 6, 48000});
    player.RenderMyItem(&surround);
    Settle();
    EXPECT_TRUE(port.callsNamed("TempoCreate").isEmpty());
    const QStringList opens = port.callsNamed("StreamCreateFile");
    ASSERT_EQ(opens.size(), 2);
    EXPECT_TRUE(opens[0].endsWith(Hex(ka::STREAM_DECODE) + ")"));
    EXPECT_TRUE(opens[1].endsWith(",0x0)")); // reopened playable
    // The current channel is the second, playable open with flags 0.
    EXPECT_EQ(port.channel(player.CurrentChannel())->flags, 0u);
    EXPECT_EQ(player.ChannelLabel(), "Surround @ 48.0KHz");

    TPlaylistEntry& eight = AddEntry("eight.wav", {"StreamCreateFile", 8});
    player.RenderMyItem(&eight);
    Settle();
    EXPECT_EQ(boxes, QStringList({"Only mono to 6 sources are supported"}));
    // Eight channels are refused with a message, and no channel stays open afterwards, the
    // surround one included.
    EXPECT_TRUE(port.channels.empty());
}

TEST_F(EngineTest, AdxEndsThroughAPositionSignal) {
    // 4000 bytes of 44100 Hz stereo; the first sync set is a position sync at byte 3992, not the
    // end signal.
    TPlaylistEntry& adx = AddEntry("voice.adx", {"StreamCreateFile", 2, 44100, 4000});
    player.RenderMyItem(&adx);
    Settle();
    EXPECT_TRUE(port.callsNamed("SetSync")[0].endsWith(",0,3992)"));
}

TEST_F(EngineTest, ArchiveEntryEmptiesTempAndPlaysTheExtractedCopy) {
    TPlaylistEntry& first = AddEntry("first.wav");
    player.RenderMyItem(&first);
    Settle();
    // Registered so that the extracted copy opens through the default StreamCreateFile.
    const QString extracted = MakeFile("extracted.wav");
    struct Sources : ISourcesLink {
        QString extracted;
        int clears = 0;
        std::thread::id extractedOn;
        std::function<QString(const QString&)> ArchiveExtractor() override {
            return [this](const QString&) {
                extractedOn = std::this_thread::get_id();
                return extracted;
            };
        }
        void ClearTempFolder() override { ++clears; }
    } sources;
    sources.extracted = extracted;
    player.SetSourcesLink(&sources);
    // This path has no file of its own; only the extracted copy is opened.
    TPlaylistEntry& member = list.Add(home.filePath("album.zip/disc/song.wav"));
    member.InArchive = 1;
    player.RenderMyItem(&member);
    Settle();
    // The temp folder is emptied exactly once for this entry.
    EXPECT_EQ(sources.clears, 1);
    EXPECT_TRUE(port.callsNamed("StreamCreateFile").last().contains(extracted));
    EXPECT_NE(player.CurrentChannel(), 0u);
    EXPECT_NE(sources.extractedOn, std::thread::id());
    // Extraction ran on a thread other than the test's.
    EXPECT_NE(sources.extractedOn, std::this_thread::get_id()); // read on the worker
    // Stopped and settled before the link is cleared, since the local sources object goes out of
    // scope when the test ends.
    player.StopMedia();
    Settle();
    player.SetSourcesLink(nullptr);
}

// Unread tags are asked for, not waited on: the display follows when the
// reader's answer comes, before or after the channel is open.
TEST_F(EngineTest, UnreadTagsAreAskedForAndShownWhenTheyArrive) {
    TPlaylistEntry& e = AddEntry("tagless.wav");
    e.TagsRead = 0;
    player.RenderMyItem(&e);
    Settle();
    EXPECT_EQ(list.tagReads, 1);
    // Played is set even though the tags are still unread.
    EXPECT_TRUE(e.Played);
    EXPECT_FALSE(player.MarqueeText().startsWith("Read - "));

    e.Artist.set("Read");
    e.Length = 42;
    e.TagsRead = 1;
    // Same fields but a different object, so the player matches the answer by address, not by
    // content.
    TPlaylistEntry other = e;
    player.EntryTagsRead(&other); // another entry's answer changes nothing
    EXPECT_FALSE(player.MarqueeText().startsWith("Read - "));
    player.EntryTagsRead(&e);
    EXPECT_TRUE(player.MarqueeText().startsWith("Read - "));
    // The length comes from the reader's answer: 42 replaces the 10 set by AddEntry.
    EXPECT_EQ(player.TrackLength(), 42);
}

TEST_F(EngineTest, FailedTempoStreamFreesItsSource) {
    port.tempoFails = true;
    TPlaylistEntry& e = AddEntry("a.wav");
    player.RenderMyItem(&e);
    Settle();
    EXPECT_EQ(player.CurrentChannel(), 0u);
    // The decoding channel opened before the tempo attempt is freed as well.
    EXPECT_TRUE(port.channels.empty());
    EXPECT_EQ(player.MarqueeText(), "Error loading file");
}

TEST_F(EngineTest, CdWhileRippingIsRefused) {
    QStringList boxes;
    QObject::connect(&player, &TPlayer::messageBox, [&](const QString& t) { boxes << t; });
    struct Ripping : ISourcesLink {
        bool RippingCd() override { return true; }
    } ripping;
    player.SetSourcesLink(&ripping);
    TPlaylistEntry& cd = list.Add("/media/cd/Track01.cda");
    player.RenderMyItem(&cd);
    Settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Cannot Rip CD and play CD at the same time."));
    // Refused before any call reaches the port.
    EXPECT_TRUE(port.log.isEmpty());
    player.SetSourcesLink(nullptr);
}
