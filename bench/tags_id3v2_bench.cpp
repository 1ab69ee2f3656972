// Reading the ID3v2 tag (and the length) of 10 000 MP3 files, warm cache:
// our reader alone, our reader into a playlist entry, the playlist's tag
// reader path (tags + length through the audio library), and for comparison
// ffprobe started once per file and mutagen reading all files in one process.
#include "audio/kaudio.h"
#include "playlist/playlist_entry.h"
#include "playlist/tag_probe.h"
#include "tags/id3v2.h"
#include "tags/read_file_tags.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

namespace {
constexpr int FileCount = 10000;

int RunQuietly(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitCode();
}

// 10 000 copies of one short MP3, each with its own 4096-byte ID3v2 tag as
// our writer lays it out (written directly: no flush per file).
struct TCorpus {
    QTemporaryDir dir;
    QStringList files;
    TCorpus() {
        const QString source = dir.filePath("source.mp3");
        RunQuietly("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a",
                              "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", source});
        QFile in(source);
        in.open(QIODevice::ReadOnly);
        const QByteArray audio = in.readAll();
        for (int i = 0; i < FileCount; ++i) {
            TID3v2 tag;
            tag.SetTitle(QString("Song %1").arg(i));
            tag.SetArtist(QString("Artist %1").arg(i % 97));
            tag.SetAlbum("Album");
            tag.SetTrack(uint16_t(i % 20 + 1));
            tag.SetYear("2024");
            tag.SetGenre("Rock");
            QByteArray bytes = tag.BuildFrames();
            bytes.append(TID3v2::PaddedSize - bytes.size(), '\0');
            const uint32_t size = uint32_t(bytes.size() - 10);
            for (int k = 0; k < 4; ++k)
                bytes[6 + k] = char((size >> (7 * (3 - k))) & 0x7F);
            const QString name = dir.filePath(QString("%1 - Song %2.mp3").arg(i % 97).arg(i));
            QFile out(name);
            out.open(QIODevice::WriteOnly);
            out.write(bytes + audio);
            files.append(name);
        }
    }
};

TCorpus& Corpus() {
    static TCorpus corpus;
    return corpus;
}

void Report(benchmark::State& state, int64_t files) {
    state.counters["files/s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
}

void BM_Id3v2Read(benchmark::State& state) {
    const QStringList& files = Corpus().files;
    for (auto _ : state) {
        for (const QString& f : files) {
            TID3v2 tag;
            tag.ReadTag(f);
            benchmark::DoNotOptimize(tag.Title);
        }
    }
    Report(state, state.iterations() * files.size());
}
BENCHMARK(BM_Id3v2Read)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFileTags(benchmark::State& state) {
    const QStringList& files = Corpus().files;
    TPlaylistEntry entry;
    for (auto _ : state) {
        for (const QString& f : files) {
            ReadFileTags(f, entry);
            benchmark::DoNotOptimize(entry.Title);
        }
    }
    Report(state, state.iterations() * files.size());
}
BENCHMARK(BM_ReadFileTags)->Unit(benchmark::kMillisecond)->UseRealTime();

// The playlist's tag reader: tags and length through the audio library.
void BM_TagReaderPathWithLength(benchmark::State& state) {
    const QStringList& files = Corpus().files;
    ka::Init(0, 44100);
    const QString temp = Corpus().dir.filePath("temp");
    QDir().mkpath(temp);
    for (auto _ : state) {
        for (const QString& f : files) {
            TTagRequest request;
            request.fileName = f;
            request.ext = ".mp3";
            benchmark::DoNotOptimize(ProbeEntryTags(request, temp));
        }
    }
    Report(state, state.iterations() * files.size());
}
BENCHMARK(BM_TagReaderPathWithLength)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ffprobe once per file, on a sample of 200 files (the rate is what counts).
void BM_FfprobePerFile(benchmark::State& state) {
    const QStringList sample = Corpus().files.mid(0, 200);
    for (auto _ : state) {
        for (const QString& f : sample)
            RunQuietly("ffprobe", {"-v", "error", "-show_entries", "format=duration:format_tags",
                                   "-of", "compact", f});
    }
    Report(state, state.iterations() * sample.size());
}
BENCHMARK(BM_FfprobePerFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// mutagen reading every file (tags and length) in one Python process.
void BM_MutagenOneProcess(benchmark::State& state) {
    const QString list = Corpus().dir.filePath("files.txt");
    QFile out(list);
    out.open(QIODevice::WriteOnly);
    out.write(Corpus().files.join('\n').toUtf8());
    out.close();
    const QString script = "import sys, mutagen.mp3\n"
                           "for name in open(sys.argv[1]).read().split('\\n'):\n"
                           "    f = mutagen.mp3.MP3(name)\n"
                           "    f.info.length; f.tags.get('TIT2')\n";
    for (auto _ : state)
        RunQuietly("/usr/bin/python3", {"-c", script, list});
    Report(state, state.iterations() * Corpus().files.size());
}
BENCHMARK(BM_MutagenOneProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    Corpus(); // made before timing; the first reads warm the cache
    for (const QString& f : Corpus().files) {
        TID3v2 tag;
        tag.ReadTag(f);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
