// Ordering and search over 100 000 entries: sort by artist and by path (goal
// under 150 ms each), the full ordering job with its batch, and one search
// for a word (goal under 20 ms).
#include "playlist/ordering/entry_order.h"
#include "playlist/ordering/playlist_search.h"
#include "playlist/ordering/shuffle_job.h"
#include "playlist/playlist.h"
#include "playlist_bench_env.h"

#include <random>

namespace {
// Size of the fixed corpus that every benchmark here builds; RandomEntries reserves exactly this
// many slots before filling them.
constexpr int EntryCount = 100000;

// Varied, realistic texts: a few thousand artists in mixed case, deep paths.
std::unique_ptr<TPlaylistEntry> RandomEntry(std::mt19937& random, int i) {
    static const char* const words[] = {"Alpha", "beta",  "Gamma", "delta",  "Echo", "foxtrot",
                                        "Golf",  "hotel", "India", "juliet", "Kilo", "lima"};
    // Each call draws one of the twelve words with random() % 12, so artists, titles and paths mix
    // capitalised and lowercase words.
    auto word = [&] { return QString::fromLatin1(words[random() % 12]); };
    // Two words and a number below 3000, for example "Golf lima 417", which gives 12 * 12 * 3000
    // possible artists.
    const QString artist = word() + u' ' + word() + u' ' + QString::number(random() % 3000);
    const QString title = word() + u' ' + word();
    // The last two .arg calls fill %4 with i % 20 padded to two digits and %5 with the title, so
    // entry 7 could give ".../Music/Echo/Golf lima 417 - beta/07 Kilo hotel.mp3".
    const QString path = QStringLiteral("/home/user/Music/%1/%2 - %3/%4 %5.mp3")
                             .arg(word(), artist, word())
                             .arg(i % 20, 2, 10, QLatin1Char('0'))
                             .arg(title);
    auto e = TPlaylistEntry::FromFileName(path);
    e->Artist.set(artist);
    e->Title.set(title);
    // Random length from 0 to 599.
    e->Length = int32_t(random() % 600);
    e->Size = 1;
    e->Date = 1;
    return e;
}

TEntryList RandomEntries() {
    // The fixed seed gives every benchmark and every run the same 100 000 entries, so their
    // timings compare.
    std::mt19937 random(42);
    TEntryList entries;
    entries.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i)
        entries.push_back(RandomEntry(random, i));
    return entries;
}

// Each iteration shuffles outside the timed region and then sorts, so every timed sort starts from
// scrambled order rather than from the previous sort's result.
void SortBy(benchmark::State& state, TSortKey key) {
    TEntryList entries = RandomEntries();
    // Stays false, so ShuffleEntries is never told to stop early.
    const std::atomic<bool> stop{false};
    for (auto _ : state) {
        state.PauseTiming();
        ShuffleEntries(entries, 7, stop);
        state.ResumeTiming();
        SortEntries(entries, key);
        // Keeps the sorted vector observable so the sort cannot be dropped as dead work.
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_SortByArtist(benchmark::State& state) {
    SortBy(state, TSortKey::Artist);
}
void BM_SortByPath(benchmark::State& state) {
    SortBy(state, TSortKey::Path);
}
void BM_SortByName(benchmark::State& state) {
    SortBy(state, TSortKey::Name);
}

// The whole command: batch, posted work, current entry, end of batch.
void BM_SortJobByArtist(benchmark::State& state) {
    PlaylistBenchSetUp();
    TPlaylist list(PlaylistBenchHome());
    for (auto& e : RandomEntries())
        list.AddEntry(std::move(e));
    // Gives the sort job a current entry at index 500 to carry through the reordering.
    list.SetCurrentIndex(500);
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<bool> stop{false};
        // Scrambles the list's own entries outside the timed region, so each timed job sorts from
        // unsorted order.
        ShuffleEntries(list.MutableEntries(), 3, stop);
        state.ResumeTiming();
        TShuffle::Start(list, TShuffle::Mode::Sort, int(TSortKey::Artist));
        // Runs the work that Start posted, so it finishes inside the timed region before the next
        // iteration shuffles again.
        QCoreApplication::processEvents();
    }
}

void BM_SearchWord(benchmark::State& state) {
    PlaylistBenchSetUp();
    TPlaylist list(PlaylistBenchHome());
    for (auto& e : RandomEntries())
        list.AddEntry(std::move(e));
    TPlaylistSearch search;
    for (auto _ : state) {
        // Rebuilds the whole match set from scratch on every iteration, so each pass measures a
        // full search over all entries.
        search.Rebuild(list, QStringLiteral("juliet 12"));
        benchmark::DoNotOptimize(search.Matches().Count());
    }
    // Reports the match count from the last rebuild.
    state.counters["matches"] = search.Matches().Count();
}

void BM_SearchNonAsciiWord(benchmark::State& state) {
    PlaylistBenchSetUp();
    TPlaylist list(PlaylistBenchHome());
    for (auto& e : RandomEntries())
        list.AddEntry(std::move(e));
    TPlaylistSearch search;
    for (auto _ : state) {
        // The query holds a non-ASCII letter, while every generated text is plain ASCII.
        search.Rebuild(list, QStringLiteral("jüliet"));
        benchmark::DoNotOptimize(search.Matches().Count());
    }
}
} // namespace

BENCHMARK(BM_SortByArtist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortJobByArtist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNonAsciiWord)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
