// Commands given while a slow station connects: the real player, the real
// audio library and SDL's disk output against a loopback station that answers
// after 2 s. Whatever the order of next, stop and play, at most one medium is
// heard at any moment, the last command wins, and the station's titles land
// on the station's entry only.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "audio/media_access.h"
#include "engine/audio_port.h"
#include "engine/list_navigator.h"
#include "engine/media_fixture.h"
#include "engine/player.h"
#include "icy_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {
constexpr int Rate = 44100;
constexpr int StationHz = 660;
constexpr int FileHz = 1320;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "station_switch_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

template <class F> bool Until(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Amplitude (0..1) of one frequency in a block of the left channel.
double ToneLevel(const std::vector<float>& x, size_t from, size_t n, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2 * M_PI * hz * double(i) / Rate;
        re += x[from + i] * std::cos(phase);
        im += x[from + i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(n);
}

std::vector<float> LeftChannel(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    std::vector<float> left(size_t(bytes.size() / 4));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = float(s[2 * i]) / 32768.f;
    return left;
}

class StationSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        ResetApplicationPath();
        BuildCatalogue();
        output = home.filePath("out.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", output.toUtf8());
        const QString mp3 = home.filePath("station.mp3");
        ASSERT_EQ(
            RunChild("ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                QStringLiteral("sine=frequency=%1:duration=6").arg(StationHz),
                                "-af", "volume=4", "-c:a", "libmp3lame", "-b:a", "128k", mp3}),
            0);
        QFile f(mp3);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        server.Body = f.readAll();
        server.AnswerDelayMs = 2000;
        server.Metadata = [](int) { return QByteArray("StreamTitle='Alpha Band - First Song';"); };
        ASSERT_TRUE(MakeSine(home.filePath("file.wav"), 20, 2, FileHz));
        ASSERT_EQ(player.InitEngine(), TPlayer::InitResult::Ok);
        player.SetVolume(100);
        player.SetPlaylist(&list);
    }
    void TearDown() override { player.Shutdown(); }

    bool appReady = (EnsureApp(), true);
    QTemporaryDir home;
    QString output;
    TIcyServer server;
    TKaAudioPort port;
    ListNavigator list;
    TPlayer player{port};
};

TEST_F(StationSwitch, CommandsWhileConnectingLeaveOneMediumAndTheLastCommandWins) {
    TPlaylistEntry& station = list.Add(server.Url("/live"), 0);
    TPlaylistEntry& file = list.Add(home.filePath("file.wav"), 20);
    file.Title.set("The File");

    // Next, stop and play while the station still connects.
    list.current = 0;
    player.RenderMyItem(&station);
    Wait(300);
    EXPECT_TRUE(player.Opening());
    player.NextMedia();
    Wait(200);
    player.StopMedia();
    Wait(200);
    player.PlayMedia(); // the selected entry: the file
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 10000));
    EXPECT_EQ(server.Requests, 1);
    EXPECT_EQ(player.CurrentEntry(), &file);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(Until(
        [&] { return port.ChannelIsActive(player.CurrentChannel()) == ka::ACTIVE_PLAYING; }, 2000));
    Wait(600);

    // The station plays and announces its song; then the file again, while
    // the station's last announcements may still be on their way.
    list.current = 0;
    player.RenderMyItem(&station);
    ASSERT_TRUE(Until([&] { return station.Title.get() == "First Song"; }, 10000));
    EXPECT_EQ(station.Artist.get(), "Alpha Band");
    Wait(700);
    player.NextMedia();
    Wait(1000);
    EXPECT_EQ(player.CurrentEntry(), &file);
    EXPECT_EQ(file.Title.get(), "The File");
    EXPECT_TRUE(player.MarqueeText().contains("The File")) << player.MarqueeText().toStdString();
    player.Shutdown();

    // At no moment are both heard: a 50 ms block never holds both tones at
    // more than half their level (a switch inside a block splits it).
    const std::vector<float> left = LeftChannel(output);
    const size_t block = Rate / 20;
    int stationBlocks = 0, fileBlocks = 0;
    for (size_t at = 0; at + block <= left.size(); at += block) {
        const double s = ToneLevel(left, at, block, StationHz);
        const double f = ToneLevel(left, at, block, FileHz);
        EXPECT_FALSE(s > 0.2 && f > 0.2) << "both heard at " << double(at) / Rate << " s";
        stationBlocks += s > 0.2;
        fileBlocks += f > 0.2;
    }
    EXPECT_GT(stationBlocks, 5); // the second time the station was heard
    EXPECT_GT(fileBlocks, 20);
}

std::atomic<std::thread::id> guiThread;
std::atomic<int> accesses{0}, guiAccesses{0};
void CountAccess(ka::MediaAccess) {
    ++accesses;
    if (std::this_thread::get_id() == guiThread.load())
        ++guiAccesses;
}

// Local files and a slow station played, sought, skipped and stopped by the
// real player: every open, read and seek of the decoder layer happens off the
// GUI thread.
TEST_F(StationSwitch, NoMediaIsOpenedReadOrSoughtOnTheGuiThread) {
    ASSERT_TRUE(MakeSine(home.filePath("other.wav"), 5, 2, 440));
    TPlaylistEntry& file = list.Add(home.filePath("file.wav"), 20);
    list.Add(home.filePath("other.wav"), 5);
    TPlaylistEntry& station = list.Add(server.Url("/live"), 0);
    guiThread = std::this_thread::get_id();
    ka::SetMediaAccessObserver(CountAccess);

    list.current = 0;
    player.RenderMyItem(&file);
    ASSERT_TRUE(Until([&] { return !player.Busy() && player.IsPlaying(); }, 10000));
    Wait(300);
    player.BeginSeek();
    player.EndSeek(player.ProgressMaximum() / 2);
    Wait(300);
    player.NextMedia();
    Wait(300);
    player.PauseMedia();
    player.PlayMedia(); // resumes
    Wait(200);
    player.StopMedia();
    list.current = 2;
    player.RenderMyItem(&station);
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 10000));
    EXPECT_NE(player.CurrentChannel(), 0u);
    Wait(500);
    player.StopMedia();
    ASSERT_TRUE(Until([&] { return !player.Busy(); }, 10000));
    ka::SetMediaAccessObserver(nullptr);

    EXPECT_GT(accesses.load(), 10);
    EXPECT_EQ(guiAccesses.load(), 0);
}

} // namespace
