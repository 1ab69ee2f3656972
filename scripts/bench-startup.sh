#!/usr/bin/env bash
# Races the player against Audacious and Qmmp on one Xvfb display: start-up
# (fresh and with the data folder of an earlier run), a 10 000-line M3U on the
# command line, a 100 000-entry Playlist.kvl at start and its close.
# Medians of interleaved runs (default 5). Needs a Release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
#   cmake --build build/release --target kestrune startup_race
# The peers: scripts/bench-packages.txt. BEFORE=<an older kestrune executable>
# races that build too, as "kestrune-before" (before/after figures of a change).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-5}
DATA=${DATA:-/tmp/kestrune-bench-data}
SCENARIOS=${SCENARIOS:-"start restart m3u kvl"}
race=$BUILD/bench/startup_race
player=$PWD/$BUILD/kestrune
[[ -x $race && -x $player ]] || { echo "build $BUILD first (kestrune, startup_race)"; exit 1; }

python3 scripts/make-bench-data.py "$DATA" 10000 100000

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

kestrune="kestrune=$player@Kestrune"
before=()
[[ -n ${BEFORE:-} ]] && before=(--player "kestrune-before=$(realpath "$BEFORE")@Kestrune")
audacious="audacious=audacious@Audacious"
qmmp="qmmp=qmmp@Qmmp"
for scenario in $SCENARIOS; do
    case $scenario in
    start | restart) "$race" --display "$display" --runs "$RUNS" --scenario "$scenario" \
        "${before[@]}" --player "$kestrune" --player "$audacious" --player "$qmmp" ;;
    m3u) "$race" --display "$display" --runs "$RUNS" --scenario m3u --m3u "$DATA/list.m3u" \
        "${before[@]}" --player "$kestrune" --player "$audacious" --player "$qmmp" ;;
    kvl) "$race" --display "$display" --runs "$RUNS" --scenario kvl --kvl "$DATA/Playlist.kvl" \
        --close "${before[@]}" --player "$kestrune" ;;
    esac
    echo
done
