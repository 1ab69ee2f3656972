#!/usr/bin/env bash
# ThreadSanitizer build of the audio library, the engine and their tests only
# (the threads live there), then those tests. Not yet part of .ci/run: it
# still reports races to resolve: the mixer reading a channel's state against
# that channel's construction, a sync's captured mailbox (weak_ptr) read on
# the dispatcher while its std::function is replaced, the chain read while an
# effect is inserted, a WAV encoder finished on the dispatcher while the
# channel's thread last wrote it, and a mutex unlocked by another thread inside
# libinstpatch (FluidSynth's SoundFont loader).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_TSAN=ON \
    -DKESTRUNE_SUBSYSTEMS="app;audio;tags;playlist;engine" >/dev/null
# Every test program of the audio library and the engine that needs no window.
mapfile -t targets < <(cmake --build build/tsan --target help |
    sed -n 's/^\(test_\(audio\|engine\)[a-z_]*\):.*/\1/p' |
    grep -v -e '^test_engine_mainwindow$' -e '_autogen')
nice cmake --build build/tsan -j2 --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/scripts/sanitizers/tsan.supp"
cd build/tsan
regex="^($(IFS='|'; echo "${targets[*]}"))\$"
ctest --output-on-failure -j2 -R "$regex"
