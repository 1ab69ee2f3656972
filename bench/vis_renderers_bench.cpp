// CPU per frame of every renderer, at the visualizer window's size (400 x 170)
// and at full HD (1920 x 1080), drawing a tone-rich block and copying the frame
// to a target as the windows do; the oscilloscope also at the main window's
// box. Plus the player's CPU share while a channel plays and the visualizer's
// oscilloscope draws every 33 ms.
#include "audio/kaudio.h"
#include "vis/block_source.h"
#include "vis/circle_vis.h"
#include "vis/dual_osc_vis.h"
#include "vis/osc_vis.h"
#include "vis/pixel_lines.h"
#include "vis/spectrogram_vis.h"
#include "vis/spectrum_about.h"
#include "vis/spectrum_vis.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Builds 528 stereo frames of a 440 Hz plus 1250 Hz mix at 44100 Hz. The mix peaks below 0.8, so
// the left channel stays under 16000 and the inverted right channel under 12000, well inside
// int16.
TWaveformBlock Waveform() {
    TWaveformBlock block;
    for (size_t i = 0; i < 528; ++i) {
        const double t = double(i) / 44100.0;
        const double s = 0.5 * std::sin(2 * std::numbers::pi * 440 * t) +
                         0.3 * std::sin(2 * std::numbers::pi * 1250 * t);
        block.SetFrame(i, int16_t(s * 20000), int16_t(-s * 15000));
    }
    return block;
}

// Fills 1024 bins with a curve that falls as 1 / (1 + k/8) and is rippled by 1 + sin(k), a factor
// between 0 and 2. Bin 0 comes out at 0.3, and no bin goes above 0.6.
TSpectrumBlock Spectrum() {
    TSpectrumBlock block;
    for (size_t k = 0; k < 1024; ++k)
        block.bins[k] = float(0.3 / (1.0 + double(k) / 8.0) * (1.0 + std::sin(double(k))));
    return block;
}

struct Target {
    // The image is declared before the painter, so it is built first and the painter opens on it.
    // Destruction runs the other way, so the painter ends before its image goes.
    explicit Target(int w, int h) : image(w, h, QImage::Format_RGB32), painter(&image) {}
    QImage image;
    QPainter painter;
};

template <class Renderer, class Block, class DrawFn>
void RunFrames(benchmark::State& state, const Block& block, DrawFn draw) {
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    Renderer renderer(w, h);
    Target target(w, h);
    for (auto _ : state)
        draw(renderer, &target.painter, block, w, h);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_Spectrum(benchmark::State& state) {
    RunFrames<TSpectrum>(
        state, Spectrum(),
        [](TSpectrum& r, QPainter* p, const TSpectrumBlock& b, int, int) { r.Draw(p, b, 0, 0); });
}

void BM_CircleScope(benchmark::State& state) {
    RunFrames<TCircleScope>(
        state, Waveform(), [](TCircleScope& r, QPainter* p, const TWaveformBlock& b, int w, int h) {
            // The full height serves as amplitude, and the circle is centred in the target.
            r.Amplitude = h;
            r.BaseRadius = 22;
            r.Draw(p, b, w / 2, h / 2);
        });
}

void BM_Oscilloscope(benchmark::State& state) {
    RunFrames<TOscilloscope>(
        state, Waveform(), [](TOscilloscope& r, QPainter* p, const TWaveformBlock& b, int, int h) {
            r.Amplitude = h;
            r.SampleStride = 2;
            r.Draw(p, b, 0, h / 2);
        });
}

// The scope's trace alone: the 256 points of the block's first frames.
void BM_ScopePolyline(benchmark::State& state) {
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    const TWaveformBlock block = Waveform();
    std::vector<QPoint> points;
    for (int i = 0; i < 256; ++i) {
        // Takes every second frame's left plus right, a sum between about -65536 and 65534.
        // Dividing by 131070 maps it to roughly ±0.5, and times h that gives ±h/2 about the middle
        // row. The x values spread the 256 points over the width, e.g. i = 128 at w = 400 gives x
        // = 200.
        const int s = int(block.Left(size_t(i) * 2)) + int(block.Right(size_t(i) * 2));
        points.emplace_back(int(std::nearbyint(i * w / 256.0)), h / 2 + int(s / 131070.0 * h));
    }
    for (auto _ : state) {
        DrawPixelPolyline(image, points.data(), int(points.size()), 0xFFFFFFu);
        // Keeps the pixel writes from being dropped as unused, since nothing ever reads the image.
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_Spectrogram(benchmark::State& state) {
    RunFrames<TSpectrogram>(state, Spectrum(),
                            [](TSpectrogram& r, QPainter* p, const TSpectrumBlock& b, int, int) {
                                r.Draw(p, b, 0, 0, false);
                            });
}

void BM_DualOscilloscope(benchmark::State& state) {
    RunFrames<TDualOscilloscope>(
        state, Waveform(),
        [](TDualOscilloscope& r, QPainter* p, const TWaveformBlock& b, int, int h) {
            r.Amplitude = h / 4;
            r.Draw(p, b);
        });
}

void BM_SpectrumAbout(benchmark::State& state) {
    RunFrames<TSpectrumAbout>(state, Spectrum(),
                              [](TSpectrumAbout& r, QPainter* p, const TSpectrumBlock& b, int,
                                 int) { r.Draw(p, b, 2, 0); });
}

// Each renderer marked with SIZES runs twice, at 400 x 170 and at 1920 x 1080, timed in
// microseconds.
#define SIZES ->Args({400, 170})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Spectrum) SIZES;
BENCHMARK(BM_CircleScope) SIZES;
BENCHMARK(BM_Oscilloscope) SIZES;
// The main window's own small scope: 256 points in a box this size.
BENCHMARK(BM_Oscilloscope)->Args({94, 32})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopePolyline)->Args({94, 32})->Args({400, 170})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrogram) SIZES;
BENCHMARK(BM_DualOscilloscope) SIZES;
BENCHMARK(BM_SpectrumAbout) SIZES;

// Gives the user plus system CPU of the whole process, all its threads together, with the seconds
// and the microseconds added apart before they are joined.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A channel playing on the silent device while the visualizer's oscilloscope
// (400 x 170, the window's default size) draws every 33 ms: the process's CPU
// share of one core, reported as the counter "cpu_percent".
void BM_PlayingWithOscilloscope(benchmark::State& state) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    QProcess sox;
    sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "30", "sine", "440",
                      "vol", "0.5"});
    // The checks run left to right, so the audio library is only started once sox has written the
    // tone. Either failure skips the run before any stream exists.
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0 || !ka::Init(0, 44100)) {
        state.SkipWithError("no sox or no audio library");
        return;
    }
    const ka::Handle h = ka::StreamCreateFile(wav.toStdString(), 0, 0, 0);
    ka::ChannelPlay(h, true);
    TChannelBlockSource source([h] { return h; });
    TDualOscilloscope osc(400, 170 - 26);
    osc.Amplitude = osc.Bitmap().height() / 4;
    Target target(400, 170);
    TWaveformBlock block;
    double share = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        // Each frame sleeps until an absolute time counted from start, so the draw time does not
        // push later frames back. 90 frames at 33 ms come to about 2.97 s.
        for (int frame = 0; frame < 90; ++frame) { // 3 seconds
            source.FetchWaveform(block);
            osc.Draw(&target.painter, block);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(33 * (frame + 1)));
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // This is the share of one core: 0.3 s of CPU over 3 s of wall time gives 10. Every thread
        // of the process counts, so with several busy the share can pass 100.
        share = (ProcessCpuSeconds() - cpu0) / wall * 100.0;
    }
    state.counters["cpu_percent"] = share;
    ka::StreamFree(h);
    ka::Free();
}
BENCHMARK(BM_PlayingWithOscilloscope)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // It is set before the application is made, so the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
