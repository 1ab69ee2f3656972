// Folder scan of 10 000 audio files in nested folders into the playlist
// (goal: under 1 s on a warm cache).
#include "playlist/file_finder.h"
#include "playlist/playlist.h"
#include "playlist_bench_env.h"

#include <QDir>
#include <QFile>

namespace {

QString ScanTree() {
    // The function-local static builds the tree only once per process. i % 100 fixes i % 10, so
    // b34 only ever sits under a4: 10 folders of 10 subfolders, each with 100 files; file 1234
    // lands in a4/b34/.
    static const QString root = [] {
        const QString r = PlaylistBenchHome() + QStringLiteral("scan/");
        for (int i = 0; i < 10000; ++i) {
            const QString dir = r + QStringLiteral("a%1/b%2/").arg(i % 10).arg(i % 100);
            QDir().mkpath(dir);
            QFile f(dir + QStringLiteral("Artist %1 - Title.mp3").arg(i));
            // Opening for writing creates an empty file.
            f.open(QIODevice::WriteOnly);
        }
        return r;
    }();
    return root;
}

void BM_FinderScan10k(benchmark::State& state) {
    const QString root = ScanTree();
    for (auto _ : state) {
        TFileFinder f;
        f.Root = root;
        f.Filename = QStringLiteral("*.*");
        f.FuzzySearch = true;
        int n = 0;
        // Counts each file that the finder reports.
        f.OnFileFound = [&](const QString&, const TFoundFile&, bool&) { ++n; };
        f.Search();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FinderScan10k)->Unit(benchmark::kMillisecond);

void BM_AddFolder10k(benchmark::State& state) {
    const QString root = ScanTree();
    TPlaylist list(PlaylistBenchHome());
    // The window pumps its queue during a scan; so does the benchmark.
    list.ProcessEvents = [] { QCoreApplication::processEvents(); };
    for (auto _ : state) {
        list.AddFolderCommand(root);
        state.PauseTiming();
        // The check needs exactly 10 000 entries, which holds only because ClearPlaylist below
        // empties the list before every following iteration.
        if (list.Count() != 10000)
            state.SkipWithError("wrong count");
        list.ClearPlaylist();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddFolder10k)->Unit(benchmark::kMillisecond);

} // namespace

PLAYLIST_BENCH_MAIN()
