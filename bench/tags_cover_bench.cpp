// What the start of a track costs the GUI thread because of covers and
// ReplayGain, for an MP3 file with a 20 MB embedded picture (FLAC's picture
// blocks end at 16 MB) and for the same
// file without one: asking the cover loader (the picture is read, decoded and
// scaled on its worker) and reading the track's gain (ReplayGain on). The
// worker's own time to the finished cover is measured apart. Goal: the GUI
// thread part stays within 20 ms with the 20 MB picture.
#include "tags/cover_art.h"
#include "tags/cover_loader.h"
#include "tags/replay_gain_tags.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

struct TFiles {
    QTemporaryDir dir;
    QString plain, withPicture;
    TFiles() {
        plain = dir.filePath("plain.mp3");
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=5", "-ac",
                                     "2", "-c:a", "libmp3lame", "-id3v2_version", "0", plain});
        withPicture = dir.filePath("picture.mp3");
        QFile::copy(plain, withPicture);
        // A noisy 2600 x 2600 PNG comes out at about 20 MB.
        QImage image(2600, 2600, QImage::Format_RGB32);
        auto* rng = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = rng->generate() | 0xFF000000u;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const bool stored = WriteEmbeddedPicture(withPicture, png, "image/png");
        fprintf(stderr, "picture: %lld bytes, stored: %d, file %lld\n", qlonglong(png.size()),
                int(stored), qlonglong(QFileInfo(withPicture).size()));
        TReplayGainValues v;
        v.trackGain = -3;
        v.trackPeak = 0.9;
        WriteReplayGain(plain, v);
        WriteReplayGain(withPicture, v);
        fprintf(stderr, "file after gain: %lld bytes\n", qlonglong(QFileInfo(withPicture).size()));
    }
};

TFiles& Files() {
    static TFiles f;
    return f;
}

void GuiThreadPart(benchmark::State& state, const QString& file) {
    TCoverLoader loader(Files().dir.path() + "/Temp/");
    for (auto _ : state) {
        loader.Request(file);
        benchmark::DoNotOptimize(ReadReplayGain(file));
        state.PauseTiming();
        loader.WaitIdle(-1);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_TrackStartGuiThread_Picture20MB(benchmark::State& state) {
    state.counters["picture MB"] = double(QFileInfo(Files().withPicture).size()) / 1e6;
    GuiThreadPart(state, Files().withPicture);
}
BENCHMARK(BM_TrackStartGuiThread_Picture20MB)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TrackStartGuiThread_NoPicture(benchmark::State& state) {
    GuiThreadPart(state, Files().plain);
}
BENCHMARK(BM_TrackStartGuiThread_NoPicture)->Unit(benchmark::kMillisecond)->Iterations(20);

// The worker: embedded picture read, decoded and scaled, until the cover is ready.
void BM_CoverReadyOnWorker_Picture20MB(benchmark::State& state) {
    for (auto _ : state) {
        TCoverLoader loader(Files().dir.path() + "/Temp/"); // no cache between rounds
        QEventLoop loop;
        QObject::connect(&loader, &TCoverLoader::coverReady, &loop, &QEventLoop::quit);
        loader.Request(Files().withPicture);
        loop.exec();
    }
}
BENCHMARK(BM_CoverReadyOnWorker_Picture20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
