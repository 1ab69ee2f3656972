// Loading and saving a 100 000-entry kvl (goals: load under 300 ms and
// 120 MB, save under 200 ms).
#include "playlist/playlist.h"
#include "playlist_bench_env.h"

#include <QFile>

namespace {

// The file is built once by the static initializer and reused by both benchmarks. Entry i gets
// artist i%500, album i%40 and length 180+i%200. For example, i=1234 gives Artist 234, Album 34
// and 214 seconds.
QString BigKvl() {
    static const QString path = [] {
        const QString p = PlaylistBenchHome() + QStringLiteral("big.kvl");
        TPlaylist::Entries entries;
        for (int i = 0; i < 100000; ++i) {
            auto e = TPlaylistEntry::FromFileName(
                QStringLiteral("/srv/music/Artist %1/Album %2/%3 - Title.mp3")
                    .arg(i % 500)
                    .arg(i % 40)
                    .arg(i));
            e->Artist.set(QStringLiteral("Artist %1").arg(i % 500));
            e->Title.set(QStringLiteral("Title %1").arg(i));
            e->Length = 180 + i % 200;
            e->Size = 4000000;
            e->Date = 0x5A214C61;
            e->TagsRead = 1;
            entries.push_back(std::move(e));
        }
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(BuildKvl(entries));
        return p;
    }();
    return path;
}

void BM_LoadKvl100k(benchmark::State& state) {
    const QString path = BigKvl();
    // The baseline is read after BigKvl has built and written the file, so the memory used to
    // build it is not counted as load growth.
    const double before = ResidentMegabytes();
    double loaded = 0;
    for (auto _ : state) {
        TPlaylist list(PlaylistBenchHome());
        list.OpenPlaylistCommand(path);
        if (list.Count() != 100000)
            state.SkipWithError("wrong count");
        // This reading is taken inside the timed part, and only the last iteration's value reaches
        // the counter.
        loaded = ResidentMegabytes();
        state.PauseTiming();
        list.MutableEntries().clear(); // freeing is not part of loading
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = loaded - before;
}
BENCHMARK(BM_LoadKvl100k)->Unit(benchmark::kMillisecond);

void BM_SaveKvl100k(benchmark::State& state) {
    // The list is loaded once outside the loop. Each iteration writes the same 100 000 entries
    // over saved.kvl, so only saving is timed.
    TPlaylist list(PlaylistBenchHome());
    list.OpenPlaylistCommand(BigKvl());
    const QString out = PlaylistBenchHome() + QStringLiteral("saved.kvl");
    for (auto _ : state)
        if (!list.SavePlaylistFile(out))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveKvl100k)->Unit(benchmark::kMillisecond);

} // namespace

// It expands to main, whose set-up creates the application object and data folder before the first
// BigKvl call.
PLAYLIST_BENCH_MAIN()
