// Set-up shared by the playlist benchmarks: application object, data folder, catalogue.
#pragma once

#include "app/app_path.h"
#include "app/media_catalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

// The temporary folder is made on the first call and kept until the process exits. The returned
// path ends in a slash, so callers append file names straight to it.
inline QString PlaylistBenchHome() {
    static QTemporaryDir home;
    return home.path() + u'/';
}

// Can be called again, as the move benchmark does: the application object is static and built only
// once, but the variable, the path reset and the catalogue build run on every call. The variable
// is set before the path is reset.
inline void PlaylistBenchSetUp() {
    static int argc = 1;
    static char name[] = "playlist_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qputenv("KESTRUNE_HOME", PlaylistBenchHome().toUtf8());
    ResetApplicationPath();
    BuildCatalogue();
}

// Resident memory of the process in MB.
inline double ResidentMegabytes() {
    // The first two fields of /proc/self/statm are the program size and the resident set, both in
    // pages. Only the second is used. A failed open or parse leaves it at 0, so the function
    // returns 0 MB.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // Pages are converted to megabytes, for example 30000 pages of 4096 bytes give about 117.2 MB.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The main it expands to runs the set-up before the benchmark library parses its arguments, so
// every benchmark starts with the application object and data folder in place.
#define PLAYLIST_BENCH_MAIN()                                                                      \
    int main(int argc, char** argv) {                                                              \
        PlaylistBenchSetUp();                                                                      \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
