// The engine's own work on the GUI thread: opening a track (on the player's
// worker) until it plays, the GUI's event latency while a slow address and a
// large file without a duration header open, the 400 ms position tick, the
// 33 ms marquee step.
#include "app/media_catalogue.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "engine/marquee.h"
#include "engine/player.h"
#include "engine/playlist_navigator.h"
#include "playlist/playlist_entry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

namespace {
struct Env {
    Env() {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        BuildCatalogue();
        song = home.filePath("song.wav");
        QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "30",
                                  "sine", "440"});
        mp3 = home.filePath("song.mp3");
        QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=30", "-c:a", "libmp3lame", mp3});
        // An hour of MP3 frames with no header that tells the duration.
        big = home.filePath("big.mp3");
        QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "anoisesrc=d=3600:c=pink:a=0.2", "-c:a", "libmp3lame", "-b:a",
                                     "64k", "-write_xing", "0", "-id3v2_version", "0", big});
        port.Init(0, 44100); // the silent device: no sound card needed
        entry = TPlaylistEntry::FromFileName(song);
        entry->Length = 30;
        entry->TagsRead = 1;
    }
    QTemporaryDir home;
    QString song, mp3, big;
    TKaAudioPort port;
    std::unique_ptr<TPlaylistEntry> entry;
};

Env& TheEnv() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Env env;
    return env;
}
} // namespace

void WaitIdle(TPlayer& player) {
    while (player.Busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(50);
    }
}

// Double-click to sound: free the old medium, open on the worker, tempo
// stream, settings, play (a WAV and a local MP3).
static void BM_RenderMyItem(benchmark::State& state) {
    Env& env = TheEnv();
    TPlayer player(env.port);
    auto entry = TPlaylistEntry::FromFileName(state.range(0) ? env.mp3 : env.song);
    entry->TagsRead = 1;
    for (auto _ : state) {
        player.RenderMyItem(entry.get());
        WaitIdle(player);
        benchmark::DoNotOptimize(player.CurrentChannel());
    }
    state.SetLabel(state.range(0) ? "mp3" : "wav");
}
BENCHMARK(BM_RenderMyItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A station that answers after 2 s, on a thread of its own.
class SlowStation {
public:
    explicit SlowStation(const QString& mp3) {
        QFile f(mp3);
        f.open(QIODevice::ReadOnly);
        body_ = f.readAll().toStdString();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char req[4096];
            (void)::recv(c, req, sizeof req, 0);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
            (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
            (void)::send(c, body_.data(), body_.size(), MSG_NOSIGNAL);
            ::close(c);
        });
    }
    ~SlowStation() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/live").arg(port_); }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The longest wait of a 5 ms GUI timer while the player opens a slow station
// and then an hour-long MP3 without a duration header (goal: the GUI never
// waits on media; what remains is the event loop's own jitter).
static void BM_GuiLatencyWhileOpening(benchmark::State& state) {
    Env& env = TheEnv();
    for (auto _ : state) {
        SlowStation station(env.mp3);
        TPlayer player(env.port);
        auto radio = TPlaylistEntry::FromFileName(station.Url());
        auto big = TPlaylistEntry::FromFileName(env.big);
        radio->TagsRead = big->TagsRead = 1;
        qint64 worst = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, since.nsecsElapsed() / 1000 - 5000);
            since.restart();
        });
        since.start();
        tick.start(5);
        player.RenderMyItem(radio.get());
        WaitIdle(player);
        player.RenderMyItem(big.get());
        WaitIdle(player);
        tick.stop();
        state.counters["worst_gui_wait_us"] = double(worst);
    }
}
BENCHMARK(BM_GuiLatencyWhileOpening)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_PositionTick(benchmark::State& state) {
    Env& env = TheEnv();
    TPlayer player(env.port);
    player.RenderMyItem(env.entry.get());
    WaitIdle(player);
    for (auto _ : state)
        player.UpdateTrackPosition();
}
BENCHMARK(BM_PositionTick)->Unit(benchmark::kMicrosecond);

static void BM_MarqueeStep(benchmark::State& state) {
    TMarquee m;
    m.SetBox(300, 18);
    m.SetTextSize(260, 14);
    m.SetMode(TMarquee::Bounce);
    for (auto _ : state) {
        m.Tick();
        benchmark::DoNotOptimize(m.X());
    }
}
BENCHMARK(BM_MarqueeStep);

static void BM_TimeText(benchmark::State& state) {
    TheEnv();
    int s = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeDisplayText(++s % 3600, 3600, false, true));
}
BENCHMARK(BM_TimeText);

BENCHMARK_MAIN();
