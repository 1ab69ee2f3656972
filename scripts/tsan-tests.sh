#!/usr/bin/env bash
# ThreadSanitizer build of the audio library, the engine and their tests only
# (the threads live there), then those tests; part of .ci/run. The sound
# library is built too, so the engine's playback test runs its sound-chain
# cases (the equalizer and ReplayGain across a gapless join). The video
# graph's test stays out: its threads are libVLC's and its plug-ins'.
# Test helpers start programs with a plain fork and exec
# (tests/support/child_process.h): QProcess's vfork shares the test's memory
# with the child and left the detector reporting races between accesses a
# mutex orders. Waiting code uses the standard locks, which it sees; Qt's own
# are outside its sight. tsan.supp lists third-party libraries only.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_TSAN=ON \
    -DKESTRUNE_SUBSYSTEMS="app;audio;tags;playlist;engine;sound" >/dev/null
# Every test program of the audio library and the engine that needs no window
# (the X window tests end in "_x").
mapfile -t targets < <(cmake --build build/tsan --target help |
    sed -n 's/^\(test_\(audio\|engine\)[a-z_]*\):.*/\1/p' |
    grep -v -e '^test_engine_mainwindow$' -e '_x$' -e '^test_engine_video$' -e '_autogen')
nice cmake --build build/tsan -j2 --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/sanitizers/tsan.supp"
cd build/tsan
regex="^($(IFS='|'; echo "${targets[*]}"))\$"
ctest --output-on-failure -j2 -R "$regex"
