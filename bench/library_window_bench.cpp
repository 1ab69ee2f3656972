// The media library at 100 000 entries: start to a painted library window
// (with the resident memory it adds over an empty library), scrolling a page,
// saving Medialib.kvl, and one search keystroke over every entry.
#include "app/app_path.h"
#include "app/media_catalogue.h"
#include "library/library.h"
#include "library/library_search.h"
#include "library/ui/library_list_view.h"
#include "library/ui/media_library_window.h"
#include "playlist/playlist_files.h"
#include "playlist_bench_env.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 100000;

QString Home() {
    static QTemporaryDir home;
    return home.path() + u'/';
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "library_bench";
    static char* argv[] = {name, nullptr};
    qputenv("KESTRUNE_HOME", Home().toUtf8());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    static bool once = [] {
        ResetApplicationPath();
        BuildCatalogue();
        return true;
    }();
    (void)once;
    return app;
}

QByteArray LibraryBytes(int count) {
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<TPlaylistEntry>();
        e->Artist.set(QStringLiteral("Artist number %1").arg(i % 5000));
        e->Title.set(QStringLiteral("A fairly ordinary song title %1").arg(i));
        e->Album.set(QStringLiteral("Album of the year %1").arg(i % 9000));
        e->Genre.set(QStringLiteral("Rock"));
        e->Year.set(QStringLiteral("1999"));
        e->Track.set(QString::number(i % 20));
        e->setFileName(QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - song.mp3")
                           .arg(i % 5000)
                           .arg(i % 9000)
                           .arg(i));
        e->Length = 200 + i % 300;
        e->Size = 4000000 + i;
        e->Date = 0x5A210000;
        e->TagsRead = 1;
        entries.push_back(std::move(e));
    }
    return BuildKvl(entries);
}

void WriteLibrary(int count) {
    QFile f(Home() + "Medialib.kvl");
    f.open(QIODevice::WriteOnly);
    f.write(LibraryBytes(count));
}

// Start-up of the window (settings, saved playlists, Medialib.kvl) until its
// list has painted once.
std::unique_ptr<TMediaLibrary> StartWindow() {
    auto w = std::make_unique<TMediaLibrary>(Home(), Home() + "config.ini");
    w->Startup();
    w->show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(w->view()->viewport()->grab().size());
    return w;
}

} // namespace

static void BM_LibraryStartToPainted(benchmark::State& state) {
    App();
    WriteLibrary(0);
    double emptyRss = 0;
    {
        auto w = StartWindow();
        emptyRss = ResidentMegabytes();
        w->library()->Shutdown();
    }
    WriteLibrary(int(state.range(0)));
    double loadedRss = 0;
    for (auto _ : state) {
        auto w = StartWindow();
        state.PauseTiming();
        loadedRss = ResidentMegabytes();
        w.reset(); // freed without writing the file again
        state.ResumeTiming();
    }
    state.counters["rss_above_empty_MB"] = loadedRss - emptyRss;
}
BENCHMARK(BM_LibraryStartToPainted)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

// The model alone: Medialib.kvl read into entries, no window.
static void BM_LibraryLoadModel(benchmark::State& state) {
    App();
    WriteLibrary(kEntries);
    for (auto _ : state) {
        TLibrary library(Home());
        library.LoadStartupLibrary();
        benchmark::DoNotOptimize(library.Count());
        state.PauseTiming();
        library.Shutdown(); // the file is sound: it is written again, untimed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryLoadModel)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_LibraryScrollPage(benchmark::State& state) {
    App();
    WriteLibrary(kEntries);
    auto w = StartWindow();
    QScrollBar* bar = w->view()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 997) % bar->maximum());
        benchmark::DoNotOptimize(w->view()->viewport()->grab().size());
    }
    w.reset();
}
BENCHMARK(BM_LibraryScrollPage)->Unit(benchmark::kMillisecond);

static void BM_LibrarySave(benchmark::State& state) {
    App();
    WriteLibrary(kEntries);
    TLibrary library(Home());
    library.LoadStartupLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(library.SaveMedialib());
}
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMillisecond);

// One keystroke with no match: every entry is compared. Fields: 1 Album,
// 8 path (both compared in place), 7 file name (a text built per entry).
static void BM_LibrarySearchKeystroke(benchmark::State& state) {
    App();
    WriteLibrary(kEntries);
    TLibrary library(Home());
    library.LoadStartupLibrary();
    const TLibraryNeedle needle(QStringLiteral("zebra"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SearchLibrary(library.AllEntries(), needle, int(state.range(0)), 0));
}
BENCHMARK(BM_LibrarySearchKeystroke)->Arg(1)->Arg(8)->Arg(7)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
