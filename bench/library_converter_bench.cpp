// The converter against the command-line tools it stands beside, on a
// 10-minute stereo FLAC: to MP3 at V2 (--alt-preset standard) against
// `flac -d -c | lame -V2`, and to WAV against `ffmpeg -i x.flac x.wav`.
// The converter's own work (decode, sample conversion, the pipe) should add
// almost nothing to the encoder's time.
#include "audio/kaudio.h"
#include "library/converter/convert_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString flac;
    Fixture() {
        flac = dir.filePath("ten-minutes.flac");
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:d=600",
                                     "-ac", "2", "-sample_fmt", "s16", flac});
        ka::Init(0, 44100);
    }
};

Fixture& Fix() {
    static Fixture f;
    return f;
}

void Convert(int format, const QString& outDir) {
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    TConvertWorker worker;
    TConvertJob job;
    job.sources = {Fix().flac};
    job.destFolder = outDir;
    job.settings.Format = format;
    worker.run(job); // synchronously, on this thread
}

void BM_ConverterFlacToMp3V2(benchmark::State& state) {
    for (auto _ : state)
        Convert(FormatMp3, Fix().dir.filePath("ours-mp3"));
}

void BM_FlacPipeLameV2(benchmark::State& state) {
    const QString out = Fix().dir.filePath("tools.mp3");
    for (auto _ : state) {
        QProcess flac, lame;
        flac.setStandardOutputProcess(&lame);
        flac.start("flac", {"-d", "-c", "-s", Fix().flac});
        lame.start("lame", {"--silent", "-V2", "-", out});
        flac.waitForFinished(-1);
        lame.waitForFinished(-1);
    }
}

void BM_ConverterFlacToWav(benchmark::State& state) {
    for (auto _ : state)
        Convert(FormatWav, Fix().dir.filePath("ours-wav"));
}

void BM_FfmpegFlacToWav(benchmark::State& state) {
    const QString out = Fix().dir.filePath("ffmpeg.wav");
    for (auto _ : state)
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", Fix().flac, out});
}

BENCHMARK(BM_ConverterFlacToMp3V2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FlacPipeLameV2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ConverterFlacToWav)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegFlacToWav)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
