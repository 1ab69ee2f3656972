// Videos through the player: the real libVLC graph, pictures read from the
// frame buffers the video area draws, sound written by SDL's disk driver.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/messages.h"
#include "engine/audio_port.h"
#include "engine/player.h"
#include "engine/video/vlc_video_graph.h"
#include "list_navigator.h"
#include "playlist/tag_probe.h"
#include "sound/sound_chain.h"
#include "support/audio_files.h"
#include "support/video_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

enum class Box { None, Green, Magenta, Blue, Yellow, Grey };

// The colour of the box in the picture's top-left quarter.
Box BoxIn(TVideoFrames& frames) {
    Box box = Box::None;
    frames.WithNewest([&](const QImage& picture) {
        if (picture.isNull())
            return;
        const QColor c = picture.pixelColor(picture.width() / 8, picture.height() / 8);
        if (c.green() > 180 && c.red() < 80 && c.blue() < 80)
            box = Box::Green;
        else if (c.red() > 180 && c.blue() > 180 && c.green() < 80)
            box = Box::Magenta;
        else if (c.blue() > 180 && c.red() < 80 && c.green() < 80)
            box = Box::Blue;
        else if (c.red() > 180 && c.green() > 180 && c.blue() < 80)
            box = Box::Yellow;
        else if (std::abs(c.red() - 128) < 30 && std::abs(c.green() - 128) < 30 &&
                 std::abs(c.blue() - 128) < 30)
            box = Box::Grey;
    });
    return box;
}

QImage Snapshot(TVideoFrames& frames) {
    QImage copy;
    frames.WithNewest([&](const QImage& picture) { copy = picture.copy(); });
    return copy;
}

class VideoPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        EnsureApp();
        BuildCatalogue();
        output = home.filePath("out.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", output.toUtf8());
        ASSERT_EQ(player.InitEngine(), TPlayer::InitResult::Ok);
        player.SetVideoGraph(&graph);
        player.SetPlaylist(&list);
    }
    void TearDown() override {
        player.Shutdown();
        port.Free();
    }
    template <class F> bool Until(F done, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
    void Wait(int ms) {
        Until([] { return false; }, ms);
    }
    // Waits until `ms` of sound more reached the output (not wall time: a
    // loaded machine writes it late); returns where the wait began.
    qint64 HearFor(int ms) {
        const qint64 from = OutputSize();
        const qint64 bytes = qint64(ms) * 44100 / 1000 * 4;
        EXPECT_TRUE(Until([&] { return OutputSize() >= from + bytes; }, ms * 20));
        return from;
    }
    TPlaylistEntry& Add(const QString& fixture) {
        const QString path = video_fixtures::Make(fixture);
        EXPECT_FALSE(path.isEmpty()) << "ffmpeg could not make " << fixture.toStdString();
        return list.Add(path, 4);
    }
    void PlayEntry(int index) {
        list.current = index;
        player.RenderMyItem(list.EntryAt(index));
    }
    // Peak of what the output got after byte offset `from`.
    int PeakSince(qint64 from) const { return std::max(0, OutputPeakOf(output, from)); }
    qint64 OutputSize() const { return QFileInfo(output).size(); }

    QTemporaryDir home;
    QString output;
    TKaAudioPort port;
    ListNavigator list;
    TVlcVideoGraph graph;
    TPlayer player{port};
};

TEST_F(VideoPlayback, EachContainerPlaysInTheVideoArea) {
    const struct {
        const char* file;
        bool sound;
    } cases[] = {{"clip.mp4", true}, {"clip.mkv", true}, {"clip.avi", true}, {"clip.webm", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Add(c.file);
        const uint64_t before = graph.Frames()->PublishedCount();
        const qint64 heard = OutputSize();
        PlayEntry(int(list.entries.size()) - 1);
        ASSERT_TRUE(Until([&] { return player.VideoActive(); }));
        EXPECT_EQ(player.CurrentChannel(), 0u);
        EXPECT_TRUE(player.ChannelLabel().startsWith("libVLC @ "))
            << player.ChannelLabel().toStdString();
        EXPECT_FALSE(player.SampleRateRange().enabled);
        EXPECT_EQ(player.ProgressMaximum(), 4);
        ASSERT_TRUE(Until([&] { return graph.Frames()->PublishedCount() > before + 10; }));
        EXPECT_EQ(BoxIn(*graph.Frames()), Box::Green);
        if (c.sound)
            EXPECT_TRUE(Until([&] { return PeakSince(heard) > 2000; })) << PeakSince(heard);
        else
            EXPECT_LT(PeakSince(heard), 100);
        player.StopMedia();
        EXPECT_FALSE(player.VideoActive());
        EXPECT_TRUE(Until([&] { return !player.Busy(); }));
        EXPECT_FALSE(graph.Frames()->HasPicture());
    }
}

// Pictures of non-square pixels (a DVD's 720x480 is 4:3 or 16:9, never
// 3:2) are letter-boxed at width x sample aspect : height; stretched fills.
TEST_F(VideoPlayback, LetterBoxKeepsTheDisplayAspect) {
    const struct {
        const char* file;
        double aspect;
    } cases[] = {
        {"narrow-pixels.mp4", 4.0 / 3}, {"wide-pixels.mkv", 16.0 / 9}, {"clip.mp4", 4.0 / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Add(c.file);
        PlayEntry(int(list.entries.size()) - 1);
        ASSERT_TRUE(Until([&] { return graph.Frames()->HasPicture(); }));
        const QSize display = graph.Frames()->DisplaySize();
        for (const QSize area : {QSize(1000, 1000), QSize(1600, 600)}) {
            const QRect box = FitPicture(area, display, true);
            EXPECT_NEAR(double(box.width()) / box.height(), c.aspect, 0.01)
                << box.width() << "x" << box.height() << " in " << area.width() << "x"
                << area.height();
            EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(box));
            EXPECT_TRUE(box.width() == area.width() || box.height() == area.height());
            EXPECT_EQ(FitPicture(area, display, false), QRect(QPoint(0, 0), area));
        }
        player.StopMedia();
        EXPECT_TRUE(Until([&] { return !player.Busy(); }));
    }
}

TEST_F(VideoPlayback, TransportVolumeSeekAndEnd) {
    Add("clip.mp4");
    list.Add(video_fixtures::Make("clip.webm"), 4);
    player.SetVolume(50);
    PlayEntry(0);
    ASSERT_TRUE(Until([&] { return player.VideoActive() && graph.Frames()->HasPicture(); }));

    // The volume slider's 50 halves the clip's 1/8-scale sine (4096 peak).
    const qint64 from = OutputSize();
    Wait(1000);
    const int peak = PeakSince(from);
    EXPECT_GT(peak, 1500);
    EXPECT_LT(peak, 2600);
    player.UpdateTrackPosition();
    EXPECT_GE(player.ElapsedSeconds(), 1);

    // Pausing freezes the picture and the sound.
    player.PauseMedia();
    EXPECT_TRUE(player.IsPaused());
    Wait(400);
    const QImage frozen = Snapshot(*graph.Frames());
    const qint64 quiet = OutputSize();
    const double at = graph.PositionMs();
    Wait(500);
    EXPECT_EQ(Snapshot(*graph.Frames()), frozen);
    EXPECT_LT(PeakSince(quiet), 100);
    EXPECT_NEAR(graph.PositionMs(), at, 50);

    // Mute silences, resuming plays on.
    player.SetMute(true);
    player.ResumeMedia();
    Wait(300);
    const qint64 muted = OutputSize();
    Wait(400);
    EXPECT_LT(PeakSince(muted), 100);
    player.SetMute(false);

    // Releasing the seek bar at half shows the picture of half within 0.5 s.
    player.BeginSeek();
    player.EndSeek(player.ProgressMaximum() / 2);
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(Until([&] { return BoxIn(*graph.Frames()) == Box::Magenta; }, 2000));
    EXPECT_LT(shown.elapsed(), 500);

    // Its end advances to the next entry.
    ASSERT_TRUE(Until([&] { return list.current == 1; }, 6000));
    EXPECT_TRUE(Until([&] { return player.VideoActive(); }));
}

// The equalizer shapes the video's sound as a track's, also after a seek
// (which plays on through a fresh stream). Each stream gets the effects once
// and is heard only with them: effects put on again restart from a fresh
// state, audibly.
TEST_F(VideoPlayback, TheEqualizerShapesTheVideosSound) {
    struct Sound : ISoundLink {
        ks::TSoundChain chain;
        std::map<ka::Handle, int> attached;
        void AttachChannel(ka::Handle channel, const std::any&) override {
            chain.attachChannel(channel);
            ++attached[channel];
        }
    } sound;
    ks::TSoundChain& chain = sound.chain;
    chain.equalizer().setFlags(true, false);
    player.SetSoundLink(&sound);
    const std::shared_ptr<void> unset(nullptr, [this](void*) { player.SetSoundLink(nullptr); });
    Add("clip.mp4");
    // Peaks of the clip's 440 Hz sine with the 360 Hz and 600 Hz bands at a
    // position (up is minus): after the start and after a seek.
    const auto peaks = [&](int position) {
        chain.equalizer().setBandPosition(3, position);
        chain.equalizer().setBandPosition(4, position);
        PlayEntry(0);
        EXPECT_TRUE(Until([&] { return player.VideoActive() && graph.Frames()->HasPicture(); }));
        HearFor(700); // past the compressor's attack
        const int started = PeakSince(HearFor(500));
        player.BeginSeek();
        player.EndSeek(player.ProgressMaximum() / 2);
        // Measured on sound heard after the seek took, well before the end.
        EXPECT_TRUE(Until([&] { return graph.PositionMs() >= 2300; }));
        HearFor(200);
        const int sought = PeakSince(HearFor(500));
        player.StopMedia();
        return std::pair{started, sought};
    };
    const auto [flat, flatSought] = peaks(0);
    EXPECT_GT(flat, 3000);
    EXPECT_LT(flat, 5500);
    // Raised (the pre-amp's compressor holds it back) and lowered.
    const auto [raised, raisedSought] = peaks(ks::kBandMin);
    EXPECT_GT(raised, flat * 5 / 4);
    EXPECT_GT(raisedSought, flatSought * 5 / 4);
    const auto [lowered, loweredSought] = peaks(ks::kBandMax);
    EXPECT_LT(lowered, flat * 2 / 3);
    EXPECT_LT(loweredSought, flatSought * 2 / 3);
    EXPECT_GE(sound.attached.size(), 6u); // a start and a seek, three times
    for (const auto& [channel, times] : sound.attached)
        EXPECT_EQ(times, 1) << "stream " << channel;
}

TEST_F(VideoPlayback, DamagedVideosFailAndTheTransportGoesOn) {
    Add("truncated.mp4");
    Add("random.mkv");
    Add("clip.mp4");
    for (int i : {0, 1}) {
        PlayEntry(i);
        ASSERT_TRUE(Until([&] { return !player.Busy(); }));
        EXPECT_EQ(player.MarqueeText(), Msg("SErrorLoadingFile"));
        EXPECT_FALSE(player.VideoActive());
        EXPECT_FALSE(player.IsPlaying());
    }
    player.NextMedia();
    EXPECT_TRUE(Until([&] { return player.VideoActive() && graph.Frames()->HasPicture(); }));
}

TEST_F(VideoPlayback, DvdMenusTitlesAndChapters) {
    const QString ifo = video_fixtures::MakeDvd();
    ASSERT_FALSE(ifo.isEmpty()) << "dvdauthor could not make the DVD";
    list.Add(ifo, 0);
    PlayEntry(0);
    ASSERT_TRUE(Until([&] { return player.VideoActive() && graph.Frames()->HasPicture(); }));
    EXPECT_TRUE(player.VideoIsDvd());
    EXPECT_TRUE(Until([&] { return BoxIn(*graph.Frames()) == Box::Grey; })) << "no root menu";
    // A 4:3 disc, not 720:480 (its pixel shape may come a few pictures late).
    EXPECT_TRUE(Until(
        [&] {
            const QSize display = graph.Frames()->DisplaySize();
            return std::abs(double(display.width()) / display.height() - 4.0 / 3) < 0.01;
        },
        3000))
        << graph.Frames()->DisplaySize().width() << "x" << graph.Frames()->DisplaySize().height();

    // The menu's buttons, side by side, at their places in the 720x480 picture.
    const QPointF first(200.0 / 720, 240.0 / 480), second(520.0 / 720, 240.0 / 480);

    // The pointer moved over the second button selects it; activated, it plays title 2.
    Wait(1500); // the menu's picture has played on to its still frame
    graph.DvdPointer(second.x(), second.y(), false);
    Wait(300);
    player.DvdCommand(TDvdCommand::Activate);
    ASSERT_TRUE(Until([&] { return BoxIn(*graph.Frames()) == Box::Yellow; }, 5000));

    // Next chapter: the mark at 2 s.
    Wait(300);
    player.DvdCommand(TDvdCommand::NextChapter);
    EXPECT_TRUE(Until([&] { return graph.PositionMs() >= 1500; }, 3000));
    EXPECT_NEAR(graph.PositionMs(), 2000, 700);
    EXPECT_EQ(BoxIn(*graph.Frames()), Box::Yellow);

    // Rewind steps back until another command ends it.
    player.DvdCommand(TDvdCommand::Rewind);
    EXPECT_TRUE(Until([&] { return graph.PositionMs() < 1000; }, 5000)) << graph.PositionMs();
    player.DvdCommand(TDvdCommand::NormalSpeed);
    EXPECT_TRUE(Until([&] { return graph.PositionMs() >= 1500; }, 5000)) << "still rewinding";

    player.DvdCommand(TDvdCommand::TitleMenu);
    ASSERT_TRUE(Until([&] { return BoxIn(*graph.Frames()) == Box::Grey; }, 5000));

    // A click plays the button under the pointer, not the highlighted one.
    Wait(1500);
    player.DvdCommand(TDvdCommand::Right);
    Wait(300);
    graph.DvdPointer(first.x(), first.y(), true);
    EXPECT_TRUE(Until([&] { return BoxIn(*graph.Frames()) == Box::Blue; }, 5000));
}

TEST_F(VideoPlayback, MissingDvdVolumeIsReported) {
    QDir().mkpath(home.filePath("empty"));
    QFile vob(home.filePath("empty/VTS_01_1.VOB"));
    ASSERT_TRUE(vob.open(QIODevice::WriteOnly));
    vob.write(QByteArray(4096, '\0'));
    vob.close();
    QStringList boxes;
    QObject::connect(&player, &TPlayer::messageBox, [&](const QString& t) { boxes << t; });
    list.Add(vob.fileName(), 0);
    PlayEntry(0);
    ASSERT_TRUE(Until([&] { return !player.Busy(); }));
    EXPECT_EQ(boxes, QStringList{"The specified DVD volume to be played does not exist."});
    EXPECT_FALSE(player.VideoActive());
}

TEST(VideoTags, LengthAndTitleComeFromTheContainer) {
    EnsureApp();
    BuildCatalogue();
    TTagRequest request;
    request.fileName = video_fixtures::Make("clip.mp4");
    request.ext = ".mp4";
    const TTagResult r = ProbeEntryTags(request, QDir::tempPath());
    EXPECT_EQ(r.kind, TTagResult::File);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.title, "Test Pattern Clip");
}

} // namespace
