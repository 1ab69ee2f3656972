// The engine's own work on the GUI thread: opening a track through the opener
// chain and a tempo stream, the 400 ms position tick, the 33 ms marquee step.
#include "app/media_catalogue.h"
#include "engine/audio_port.h"
#include "engine/display_texts.h"
#include "engine/marquee.h"
#include "engine/player.h"
#include "engine/playlist_navigator.h"
#include "playlist/playlist_entry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
struct Env {
    Env() {
        qputenv("KESTRUNE_HOME", home.path().toUtf8());
        BuildCatalogue();
        song = home.filePath("song.wav");
        QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "30",
                                  "sine", "440"});
        port.Init(0, 44100); // the silent device: no sound card needed
        entry = TPlaylistEntry::FromFileName(song);
        entry->Length = 30;
        entry->TagsRead = 1;
    }
    QTemporaryDir home;
    QString song;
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

// Double-click to sound: free the old medium, open, tempo stream, settings, play.
static void BM_RenderMyItem(benchmark::State& state) {
    Env& env = TheEnv();
    TPlayer player(env.port);
    for (auto _ : state) {
        player.RenderMyItem(env.entry.get());
        benchmark::DoNotOptimize(player.CurrentChannel());
    }
    player.Shutdown();
}
BENCHMARK(BM_RenderMyItem)->Unit(benchmark::kMillisecond);

static void BM_PositionTick(benchmark::State& state) {
    Env& env = TheEnv();
    TPlayer player(env.port);
    player.RenderMyItem(env.entry.get());
    for (auto _ : state)
        player.UpdateTrackPosition();
    player.Shutdown();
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
