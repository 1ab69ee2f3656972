// Dragging a selection: 10 000 selected rows of a 100 000-row list moved by
// one row, as each pointer move of a right-button drag does (goal: under
// 50 ms per move).
#include "playlist/playlist.h"
#include "playlist_bench_env.h"

#include <random>

namespace {
void MoveTenThousandOfAHundredThousand(benchmark::State& state) {
    PlaylistBenchSetUp();
    TPlaylist list(PlaylistBenchHome());
    for (int i = 0; i < 100000; ++i)
        list.AddEntry(TPlaylistEntry::FromFileName(QStringLiteral("/m/%1.mp3").arg(i)));
    std::mt19937 random(3);
    for (int picked = 0; picked < 10000;) {
        const int row = 1000 + int(random() % 98000);
        if (!list.IsSelected(row)) {
            list.SetSelected(row, true);
            ++picked;
        }
    }
    list.SetCurrentIndex(50000);
    int delta = 1;
    for (auto _ : state) {
        list.MoveSelected(delta);
        delta = -delta; // back and forth, so the selection never reaches an edge
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
} // namespace

BENCHMARK(MoveTenThousandOfAHundredThousand)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
