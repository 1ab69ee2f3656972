#!/usr/bin/env bash
# ThreadSanitizer build of the audio library, the engine and their tests only
# (the threads live there), then those tests. Not yet part of .ci/run: it
# still stops at reports to resolve. Last seen: the output callback reading a
# new channel's state and a decoding thread reading its wake flag against
# writes on the creating thread (no happens-before seen although the pointer
# is published by a compare-exchange and the flag is guarded by one mutex:
# look at the `called_from_lib` suppressions first, they also hide the
# locking those libraries do); a WAV encoder finished on the dispatcher
# against its file's creation; the end-signal counter of a channel test; and
# an unlock by another thread inside libinstpatch (FluidSynth's SoundFont
# loader, third party). Clean now: the engine's transport and opening tests
# (the mailbox's queued call names a method and carries no data through Qt's
# queue; the test port's call log has its own lock).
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
