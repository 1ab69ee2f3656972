// A ReplayGain scan of 100 files (30 s of stereo FLAC each, warm cache) on
// both cores, against `ffmpeg -af ebur128` measuring the same files in the
// same run (one ffmpeg per file, one after the other, as a script would).
// The counter "files/s" of each gives the ratio; the goal is ours >= 0.8x.
#include "sound/loudness_scan.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr int FileCount = 100;

struct TCorpus {
    QTemporaryDir dir;
    QStringList files;
    TCorpus() {
        const QString source = dir.filePath("source.flac");
        QProcess::execute("ffmpeg",
                          {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=30:c=pink:a=0.2",
                           "-ac", "2", "-ar", "44100", "-c:a", "flac", source});
        for (int i = 0; i < FileCount; ++i) {
            const QString name = dir.filePath(QString("track%1.flac").arg(i));
            QFile::copy(source, name);
            files << name;
        }
    }
};

TCorpus& Corpus() {
    static TCorpus corpus;
    return corpus;
}

void BM_ScanOurs(benchmark::State& state) {
    const QStringList& files = Corpus().files;
    for (auto _ : state) {
        const auto out = ks::ScanReplayGain(files, int(state.range(0)), false);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["files/s"] = benchmark::Counter(double(FileCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanOurs)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ScanFfmpegEbur128(benchmark::State& state) {
    const QStringList& files = Corpus().files;
    for (auto _ : state)
        for (const QString& f : files) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start("ffmpeg",
                    {"-nostats", "-i", f, "-af", "ebur128=framelog=quiet", "-f", "null", "-"});
            p.waitForFinished(-1);
        }
    state.counters["files/s"] = benchmark::Counter(double(FileCount) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanFfmpegEbur128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
