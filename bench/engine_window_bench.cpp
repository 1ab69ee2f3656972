// Start-up to a shown main window: the application object, skin, the main
// window with its settings and audio engine, shown and painted once. Also
// the cost of one 33 ms marquee step with its repaint while idle, and of one
// that goes straight to the X server (under xvfb-run, QT_QPA_PLATFORM=xcb).
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "app/ui/skin.h"
#include "engine/audio_port.h"
#include "engine/ui/main_window.h"
#include "engine/ui/marquee_box.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {
QApplication& App() {
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("SDL_AUDIODRIVER", "dummy");
    static QApplication app(argc, argv);
    static bool once = [] {
        BuildCatalogue();
        if (auto skin = TSkin::Load(TSkin::DefaultSkinName(), QString()))
            TSkin::SetCurrent(*skin);
        return true;
    }();
    (void)once;
    return app;
}
} // namespace

static void BM_MainWindowToShown(benchmark::State& state) {
    QApplication& app = App();
    for (auto _ : state) {
        TKaAudioPort port;
        {
            TMain w(port, false);
            w.show();
            app.processEvents();
            benchmark::DoNotOptimize(w.grab().size()); // painted once
            w.close();
        }
        port.Free();
    }
}
BENCHMARK(BM_MainWindowToShown)->Unit(benchmark::kMillisecond);

// One idle marquee step: move the text and repaint only its box.
static void BM_IdleMarqueeStep(benchmark::State& state) {
    QApplication& app = App();
    TKaAudioPort port;
    {
        TMain w(port, false);
        w.show();
        app.processEvents();
        for (auto _ : state) {
            w.MarqueeBox().Tick();
            app.processEvents();
        }
        w.close();
    }
    port.Free();
}
BENCHMARK(BM_IdleMarqueeStep)->Unit(benchmark::kMicrosecond);

// One marquee step past Qt's repaint: the tick's own work and its request to
// the server, the server's answers taken in now and then outside the timing.
static void BM_MarqueeStepPastQt(benchmark::State& state) {
    QApplication& app = App();
    TKaAudioPort port;
    {
        TMain w(port, false);
        w.show();
        TMarqueeBox& box = w.MarqueeBox();
        for (int i = 0; i < 200 && !box.BackgroundCaptured(); ++i) {
            app.processEvents();
            QThread::msleep(5);
        }
        box.Tick();
        if (!box.TickedPastQt()) {
            state.SkipWithError("ticks do not go past Qt here (needs xcb under xvfb-run)");
        } else {
            int ticks = 0;
            for (auto _ : state) {
                box.Tick();
                if (++ticks % 256 == 0) {
                    state.PauseTiming();
                    app.processEvents();
                    state.ResumeTiming();
                }
            }
        }
        w.close();
    }
    port.Free();
}
BENCHMARK(BM_MarqueeStepPastQt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
