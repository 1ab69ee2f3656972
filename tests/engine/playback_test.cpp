// The engine over the real audio library: SDL's disk driver writes what the
// player outputs to a file, which the tests analyse. Track ends arrive on
// library threads and must advance the playlist on this thread.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "audio/output_device.h"
#include "engine/audio_port.h"
#include "engine/player.h"
#include "list_navigator.h"
#include "media_fixture.h"
#include "playlist/zip_archive.h"
#include "support/audio_files.h"

#ifdef KESTRUNE_TEST_SOUND_CHAIN
#include "playlist/playlist_entry.h"
#include "sound/loudness_scan.h"
#include "sound/sound_chain.h"
#include "tags/replay_gain_tags.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {
constexpr int Rate = 44100;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct Output {
    std::vector<int16_t> left, right;
    size_t first = 0, last = 0; // audible span
    bool audible = false;
};

Output ReadOutput(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    Output o;
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 4; ++i) {
        o.left.push_back(s[2 * i]);
        o.right.push_back(s[2 * i + 1]);
        if (std::abs(s[2 * i]) > 300 || std::abs(s[2 * i + 1]) > 300) {
            if (!o.audible)
                o.first = size_t(i);
            o.last = size_t(i);
            o.audible = true;
        }
    }
    return o;
}

double Rms(const std::vector<int16_t>& x, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0;
}

double Hz(const std::vector<int16_t>& x, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            ++crossings;
    return crossings * double(Rate) / double(to - from);
}

class RealPlayback : public ::testing::Test {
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
        player.SetPlaylist(&list);
    }
    void TearDown() override {
        player.Shutdown();
        port.Free();
    }
    QString Sine(const QString& name, double seconds, int hz, int channels = 2) {
        const QString path = home.filePath(name);
        EXPECT_TRUE(MakeSine(path, seconds, channels, hz));
        return path;
    }
    template <class F> bool Until(F done, int ms) {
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
    // The player's commands run on its worker: waits for their results.
    void Settle() {
        EXPECT_TRUE(Until([&] { return !player.Busy(); }, 10000));
    }
    // Plays one entry to its end without advancing, then stops the output.
    Output PlayToEnd(TPlaylistEntry& entry) {
        player.SetPlaylist(nullptr);
        player.RenderMyItem(&entry);
        Settle();
        EXPECT_NE(player.CurrentChannel(), 0u);
        EXPECT_TRUE(Until(
            [&] { return port.ChannelIsActive(player.CurrentChannel()) == ka::ACTIVE_STOPPED; },
            10000));
        QThread::msleep(300);
        player.Shutdown();
        port.Free();
        return ReadOutput(output);
    }

    enum class Join { InOrder, Shuffled, FromArchive, Repeated };
    void ExpectSeamlessJoin(Join how);

    QTemporaryDir home;
    QString output;
    TKaAudioPort port;
    ListNavigator list;
    TPlayer player{port};
};
} // namespace

TEST_F(RealPlayback, TracksAdvanceAtTheirEndAndTheListWraps) {
    list.Add(Sine("a.wav", 0.4, 440), 1);
    list.Add(Sine("b.wav", 0.4, 660), 1);
    list.Add(Sine("c.wav", 0.4, 880), 1);
    QStringList played;
    QObject::connect(&player, &TPlayer::channelLabelChanged,
                     [&] { played << player.CurrentEntry()->FileName.get().section('/', -1); });
    player.PlayMedia();
    Settle();
    ASSERT_TRUE(Until([&] { return played.size() >= 4; }, 15000)) << played.join(',').toStdString();
    EXPECT_EQ(played.mid(0, 4), QStringList({"a.wav", "b.wav", "c.wav", "a.wav"}));
}

// Each round plays on a channel of its own, cued behind the last one; the
// display goes on as for one track that starts again.
TEST_F(RealPlayback, RepeatReplaysTheSameEntry) {
    list.Add(Sine("a.wav", 0.3, 440), 1);
    list.Add(Sine("b.wav", 0.3, 660), 1);
    int opened = 0;
    QObject::connect(&player, &TPlayer::channelLabelChanged, [&] { ++opened; });
    player.SetRepeat(true);
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    // Three lengths later the first entry still plays.
    Until([] { return false; }, 900);
    EXPECT_TRUE(Until(
        [&] { return port.ChannelIsActive(player.CurrentChannel()) == ka::ACTIVE_PLAYING; }, 1000));
    EXPECT_NE(player.CurrentChannel(), ch);
    EXPECT_EQ(player.CurrentEntry(), list.EntryAt(0));
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(RealPlayback, VolumeAndBalanceAreHeardAsComputed) {
    TPlaylistEntry& e = list.Add(Sine("a.wav", 1.0, 1000), 1);
    player.SetVolume(50);
    player.SetBalance(-100);
    const Output out = PlayToEnd(e);
    ASSERT_TRUE(out.audible);
    const size_t from = out.first + Rate / 10, to = out.last - Rate / 10;
    const double input = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(20 * std::log10(Rms(out.left, from, to) / input), -6.02, 0.3);
    EXPECT_LT(Rms(out.right, from, to), 0.001);
    EXPECT_NEAR(Hz(out.left, from, to), 1000, 5);
}

TEST_F(RealPlayback, MuteIsSilent) {
    TPlaylistEntry& e = list.Add(Sine("a.wav", 0.5, 1000), 1);
    player.SetMute(true);
    const Output out = PlayToEnd(e);
    EXPECT_FALSE(out.audible);
}

TEST_F(RealPlayback, TempoShortensAndPitchRaises) {
    TPlaylistEntry& e = list.Add(Sine("a.wav", 2.0, 500), 2);
    player.SetTempo(-28); // thumb at the top: +28 %
    player.SetPitch(-12); // +12 semitones
    const Output out = PlayToEnd(e);
    ASSERT_TRUE(out.audible);
    const double seconds = double(out.last - out.first) / Rate;
    EXPECT_NEAR(seconds, 2.0 / 1.28, 0.12);
    const size_t mid = (out.first + out.last) / 2;
    EXPECT_NEAR(Hz(out.left, mid - Rate / 4, mid + Rate / 4), 1000, 25);
}

TEST_F(RealPlayback, SampleRateSliderChangesSpeedAndPitch) {
    TPlaylistEntry& e = list.Add(Sine("a.wav", 1.0, 1000), 1);
    player.RenderMyItem(&e);
    Settle();
    player.StopMedia();
    Settle();
    player.SetPlaylist(nullptr);
    player.RenderMyItem(&e);
    Settle();
    player.SetSamplerate(57330); // 1.3 x the native rate
    EXPECT_TRUE(
        Until([&] { return port.ChannelIsActive(player.CurrentChannel()) == ka::ACTIVE_STOPPED; },
              10000));
    QThread::msleep(300);
    player.Shutdown();
    port.Free();
    const Output out = ReadOutput(output);
    ASSERT_TRUE(out.audible);
    const size_t mid = out.last - Rate / 3;
    EXPECT_NEAR(Hz(out.left, mid - Rate / 8, mid + Rate / 8), 1300, 30);
}

TEST_F(RealPlayback, FadeLowersTheLastPartOfTheTrack) {
    TPlaylistEntry& e = list.Add(Sine("a.wav", 2.0, 1000), 2);
    player.SetFadeTime(1000);
    const Output out = PlayToEnd(e);
    ASSERT_TRUE(out.audible);
    const size_t end = out.first + 2 * Rate;
    const double early = Rms(out.left, out.first + Rate / 4, out.first + Rate / 2);
    const double late = Rms(out.left, end - Rate / 4, end - Rate / 8);
    const double mid = Rms(out.left, end - 6 * Rate / 10, end - 5 * Rate / 10);
    EXPECT_LT(late, early * 0.35);
    EXPECT_LT(mid, early * 0.75);
    EXPECT_GT(mid, late);
}

TEST_F(RealPlayback, FailuresShowTheirTexts) {
    list.Add(Sine("a.wav", 2.0, 440), 2);
    player.PlayMedia();
    Settle();
    const ka::Handle ch = player.CurrentChannel();
    TPlaylistEntry& missing = list.Add(home.filePath("missing.mp3"));
    player.RenderMyItem(&missing);
    Settle();
    EXPECT_EQ(player.MarqueeText(), "File not found: " + home.filePath("missing.mp3"));
    EXPECT_EQ(player.CurrentChannel(), ch);
    EXPECT_NE(port.ChannelIsActive(ch), ka::ACTIVE_STOPPED);

    const QString junk = home.filePath("junk.mp3");
    QFile f(junk);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4096, 'x'));
    f.close();
    TPlaylistEntry& bad = list.Add(junk);
    player.RenderMyItem(&bad);
    Settle();
    EXPECT_EQ(player.MarqueeText(), "Error loading file");
    EXPECT_EQ(player.CurrentChannel(), 0u);
}

// An output device that cannot be opened again when a track starts (here
// the disk driver, let close while idle, with its file in a missing folder):
// the channel stops and the reason is shown, nothing pretends to play.
namespace {
class LostOutput : public RealPlayback {
protected:
    void SetUp() override {
        ka::OutputTestHooks hooks;
        hooks.idleCloseMs = 20;
        hooks.closeDiskDriver = true;
        hooks.afterClose = [this] { ++closes; };
        ka::SetOutputTestHooks(hooks);
        RealPlayback::SetUp();
    }
    void TearDown() override {
        RealPlayback::TearDown();
        ka::SetOutputTestHooks({});
    }
    std::atomic<int> closes{0};
};
} // namespace

TEST_F(LostOutput, AFailedReopenStopsThePlayerAndShowsWhy) {
    list.Add(Sine("a.wav", 2.0, 440), 2);
    // The output started with nothing to play: its device is closed.
    ASSERT_TRUE(Until([&] { return closes.load() == 1; }, 10000));
    qputenv("SDL_DISKAUDIOFILE", home.filePath("missing/out.raw").toUtf8());
    player.PlayMedia();
    Settle();
    ASSERT_TRUE(Until([&] { return player.CurrentChannel() == 0; }, 10000));
    EXPECT_EQ(player.MarqueeText(), "The sound output could not be opened (error code: 3).");
    EXPECT_FALSE(player.IsPlaying());
}

// One continuous sine cut in two at an odd frame and played as two entries:
// the output holds the same sine across the join, with no missing, doubled or
// jumping sample. A sine obeys x[n-1] + x[n+1] = 2 cos(w) x[n]; a gap or a
// click breaks that by hundreds of steps, rounding by a few. In shuffle the
// second part is the only entry left in the random round; from an archive
// both parts are extracted on the worker, and the first one's copy goes
// once the second plays. With repeat, one entry of whole periods joins itself.
void RealPlayback::ExpectSeamlessJoin(Join how) {
    const int hz = 441;
    const QString whole = Sine("whole.wav", 5.0, hz);
    const bool repeat = how == Join::Repeated;
    const int cut = repeat ? 110200 : 110237; // frames in the first part (2.4989, 2.4997 s)
    const QString a = home.filePath("a.wav"), b = home.filePath("b.wav");
    if (repeat) // exact periods (sox's sine drifts off its phase by the end)
        WriteSineWav(a, (cut + 0.5) / Rate, hz);
    else
        ASSERT_EQ(RunChild("sox", {whole, a, "trim", "0", QString::number(cut) + "s"}), 0);
    ASSERT_EQ(RunChild("sox", {whole, b, "trim", QString::number(cut) + "s"}), 0);
    struct Sources : ISourcesLink {
        QString temp;
        std::function<QString(const QString&)> ArchiveExtractor() override {
            return
                [temp = temp](const QString& member) { return ExtractArchiveMember(member, temp); };
        }
    } sources;
    sources.temp = home.filePath("Temp");
    if (how == Join::FromArchive) {
        const QString zip = home.filePath("parts.zip");
        ASSERT_EQ(RunChild("zip", {"-q", "-0", "-j", zip, a, b}), 0);
        for (const QString& part : {QStringLiteral("/a.wav"), QStringLiteral("/b.wav")})
            list.Add(zip + part, 3).InArchive = 1;
        player.SetSourcesLink(&sources);
    } else {
        list.Add(a, 3);
        list.Add(b, 3);
    }
    player.SetVolume(100); // whole 16-bit samples pass undithered
    player.SetShuffle(how == Join::Shuffled);
    player.SetRepeat(repeat);
    int started = 0;
    QObject::connect(&player, &TPlayer::channelLabelChanged, [&] { ++started; });
    player.PlayMedia();
    Settle();
    ASSERT_EQ(player.CurrentEntry(), list.EntryAt(0));
    const ka::Handle first = player.CurrentChannel();
    ASSERT_TRUE(
        Until([&] { return repeat ? player.CurrentChannel() != first : started >= 2; }, 15000));
    EXPECT_EQ(player.CurrentEntry(), list.EntryAt(repeat ? 0 : 1));
    EXPECT_EQ(list.CurrentIndex(), repeat ? 0 : 1);
    if (how == Join::FromArchive) { // (until the list's wrap cues the first part again)
        Settle();
        const QStringList copies = QDir(sources.temp).entryList(QDir::Files);
        EXPECT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
        EXPECT_TRUE(copies.value(0).endsWith("-b.wav"));
    }
    Until([] { return false; }, 800); // half a second and more of the second part
    player.Shutdown();
    port.Free();
    player.SetSourcesLink(nullptr);

    const Output out = ReadOutput(output);
    ASSERT_TRUE(out.audible);
    // The sine starts at 0 and its next sample is loud; the start itself is
    // no join, so the check begins a little after it.
    const size_t onset = out.first - 1;
    const size_t from = onset + Rate / 10, to = onset + size_t(cut) + Rate / 2;
    ASSERT_LT(to, out.left.size());
    const double twoCos = 2 * std::cos(2 * M_PI * hz / Rate);
    double worst = 0;
    size_t at = 0;
    for (size_t i = from; i < to; ++i)
        for (const auto* x : {&out.left, &out.right}) {
            const double r = std::abs((*x)[i - 1] + (*x)[i + 1] - twoCos * (*x)[i]);
            if (r > worst) {
                worst = r;
                at = i;
            }
        }
    EXPECT_LT(worst, 8) << "at output frame " << at - onset << ", the join is at " << cut;
}

TEST_F(RealPlayback, NextTrackFollowsWithoutGapOrClick) {
    ExpectSeamlessJoin(Join::InOrder);
}

TEST_F(RealPlayback, ShuffledNextTrackFollowsWithoutGapOrClick) {
    ExpectSeamlessJoin(Join::Shuffled);
}

TEST_F(RealPlayback, NextArchiveMemberFollowsWithoutGapOrClick) {
    ExpectSeamlessJoin(Join::FromArchive);
}

TEST_F(RealPlayback, RepeatedTrackFollowsItselfWithoutGapOrClick) {
    ExpectSeamlessJoin(Join::Repeated);
}

#ifdef KESTRUNE_TEST_SOUND_CHAIN
namespace {
// The sound chain onto the player's channels, as the program links it.
struct ChainLink : ISoundLink {
    ks::TSoundChain chain;
    std::function<std::any()> PrepareTrackSound(const TPlaylistEntry& entry) override {
        return [file = entry.fileName(), settings = chain.replayGainSettings()]() -> std::any {
            return ks::ChooseReplayGain(ReadReplayGain(file), settings, false);
        };
    }
    static ks::TReplayGainChoice Gain(const std::any& sound) {
        const auto* gain = std::any_cast<ks::TReplayGainChoice>(&sound);
        return gain ? *gain : ks::TReplayGainChoice();
    }
    void AttachChannel(ka::Handle h, const std::any& sound) override {
        chain.attachChannel(h, Gain(sound));
    }
    void CueChannel(ka::Handle h, const std::any& sound) override {
        chain.cueChannel(h, Gain(sound));
    }
    void CuedChannelStarted() override { chain.startCuedChannel(); }
    void CueDropped() override { chain.dropCuedChannel(); }
};

double Db(double x) {
    return 20 * std::log10(x);
}

class GaplessSound : public RealPlayback {
protected:
    void SetUp() override {
        RealPlayback::SetUp();
        player.SetSoundLink(&link);
        link.chain.equalizer().setFlags(false, false);
    }
    void TearDown() override {
        RealPlayback::TearDown();
        player.SetSoundLink(nullptr);
    }
    // Plays the list from its first entry until the second has played a
    // while, and returns the output with the frame of the join.
    Output PlayAcrossTheJoin(std::function<void()> whileCued = {}) {
        int started = 0;
        QObject::connect(&player, &TPlayer::channelLabelChanged, [&] { ++started; });
        player.PlayMedia();
        Settle();
        if (whileCued) {
            EXPECT_TRUE(Until([&] { return link.chain.equalizer().cuedChannel() != 0; }, 10000));
            whileCued();
        }
        EXPECT_TRUE(Until([&] { return started >= 2; }, 15000));
        EXPECT_EQ(player.CurrentEntry(), list.EntryAt(1));
        Until([] { return false; }, 800);
        player.Shutdown();
        port.Free();
        return ReadOutput(output);
    }
    ChainLink link;
};
} // namespace

// A quiet and a loud take of one tone, each with its own ReplayGain tags,
// played gaplessly: both come out at one level, the first up to its last
// sample and the second from its first (the cued track's gain never reaches
// the playing one, and the cued one does not start without it).
TEST_F(GaplessSound, EachTrackHasItsOwnReplayGainUpToTheJoin) {
    const QString quiet = home.filePath("quiet.flac"), loud = home.filePath("loud.flac");
    ASSERT_EQ(RunChild("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", quiet, "synth", "3",
                               "sine", "1000", "vol", "0.1"}),
              0);
    ASSERT_EQ(RunChild("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", loud, "synth", "2",
                               "sine", "1000", "vol", "0.316"}),
              0);
    for (const ks::TScanOutcome& o : ks::ScanReplayGain({quiet, loud}, 2, true))
        ASSERT_TRUE(o.written);
    link.chain.replayGainSettings().mode = ks::TReplayGainMode::Track;
    list.Add(quiet, 3);
    list.Add(loud, 2);
    const Output out = PlayAcrossTheJoin();
    ASSERT_TRUE(out.audible);
    const size_t join = out.first + 3 * Rate, ms = Rate / 1000;
    ASSERT_LT(join + 500 * ms, out.left.size());
    const double level = Db(Rms(out.left, out.first + 300 * ms, out.first + 900 * ms));
    // The last 200 ms of the first track, the first 20 ms and a later part of the second.
    EXPECT_NEAR(Db(Rms(out.left, join - 200 * ms, join - 2 * ms)), level, 0.5);
    EXPECT_NEAR(Db(Rms(out.left, join + 2 * ms, join + 22 * ms)), level, 0.5);
    EXPECT_NEAR(Db(Rms(out.left, join + 200 * ms, join + 500 * ms)), level, 0.5);
}

// An equalizer move while the next track waits in the cue is heard on the
// playing track at once and on the next one from its start.
TEST_F(GaplessSound, AnEqualizerMoveDuringTheCueReachesBothTracks) {
    const QString a = home.filePath("a.wav"), b = home.filePath("b.wav");
    // Quiet enough to stay under the pre-amp's threshold.
    for (const QString& name : {a, b})
        ASSERT_EQ(RunChild("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", name, "synth", "3",
                                   "sine", "1000", "vol", "0.03"}),
                  0);
    list.Add(a, 3);
    list.Add(b, 3);
    link.chain.equalizer().setFlags(true, false);
    QElapsedTimer sinceStart;
    sinceStart.start();
    double movedAt = 0;
    const Output out = PlayAcrossTheJoin([&] {
        movedAt = sinceStart.elapsed() / 1000.0;
        link.chain.equalizer().setBandPosition(5, ks::kBandMin); // the 1 kHz band: +5 dB
    });
    ASSERT_TRUE(out.audible);
    ASSERT_LT(movedAt, 2.3) << "the cue came too late to hear the move before the join";
    const size_t join = out.first + 3 * Rate, ms = Rate / 1000;
    ASSERT_LT(join + 500 * ms, out.left.size());
    const double flat = Db(Rms(out.left, out.first + 100 * ms, out.first + 500 * ms));
    EXPECT_NEAR(Db(Rms(out.left, join - 250 * ms, join - 50 * ms)) - flat, 5.0, 0.7);
    EXPECT_NEAR(Db(Rms(out.left, join + 50 * ms, join + 450 * ms)) - flat, 5.0, 0.7);
}
#endif
