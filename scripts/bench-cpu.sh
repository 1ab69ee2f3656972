#!/usr/bin/env bash
# What the player costs while it sits there, against Audacious and Qmmp on one
# Xvfb display: CPU seconds per minute and wake-ups per second while an MP3
# plays with the default windows, with nothing playing, and with the
# visualizer window shown, playing and not. Medians of interleaved runs
# (default 3), with the busiest threads by name. Needs a Release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON
#   cmake --build build/release --target kestrune cpu_race
# The peers: scripts/bench-packages.txt. Every player gets the silent output:
# SDL's dummy driver (Kestrune, Audacious's SDL output plugin), Qmmp's null.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${BUILD:-build/release}
RUNS=${RUNS:-3}
SCENARIOS=${SCENARIOS:-play,idle,vis,idle-vis}
WINDOW_MS=${WINDOW_MS:-20000}
PLAYERS=${PLAYERS:-"kestrune audacious qmmp"}
# BEFORE=<another kestrune binary> races it too, as "before" (an earlier build).
BEFORE=${BEFORE:-}
race=${RACE:-$BUILD/bench/cpu_race}
player=${KESTRUNE:-$PWD/$BUILD/kestrune}
[[ -x $race && (-x $player || $PLAYERS != *kestrune*) ]] ||
    { echo "build $BUILD first (kestrune, cpu_race)"; exit 1; }

work=$(mktemp -d /tmp/kestrune-cpu-XXXXXX)
display=:$((80 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

# Four minutes of pink noise under a tone, 44.1 kHz stereo, 192 kbit/s.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=240:c=pink:a=0.1:r=44100" \
    -f lavfi -i "sine=f=440:d=240:r=44100" \
    -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" \
    -c:a libmp3lame -b:a 192k "$work/music.mp3"

# Kestrune shows all its windows at first; "play" and "idle" hide the
# visualizer window, the "vis" scenarios keep it.
printf '[VisGen]\nVisible=1\n' >"$work/vis.ini"
printf '[VisGen]\nVisible=0\n' >"$work/plain.ini"
# Qmmp: the null output.
printf '[Output]\ncurrent_plugin=null\n' >"$work/qmmprc"
# Audacious keeps its output choice in the plugin registry it writes on its
# first run: make one, then turn every output off but SDL's.
mkdir -p "$work/aud/.config" "$work/aud/run"
HOME=$work/aud XDG_CONFIG_HOME=$work/aud/.config XDG_RUNTIME_DIR=$work/aud/run \
    DISPLAY=$display DBUS_SESSION_BUS_ADDRESS= audacious >/dev/null 2>&1 &
aud=$!
sleep 4
kill $aud 2>/dev/null || true
wait $aud 2>/dev/null || true
awk '/^[a-z]+ \//{out = ($1 == "output")} /^output /{sdl = ($2 ~ /sdlout/)}
     /^enabled / && out {$0 = "enabled " (sdl ? 1 : 0)} {print}' \
    "$work/aud/.config/audacious/plugin-registry" >"$work/aud-registry"

args=(--display "$display" --runs "$RUNS" --scenarios "$SCENARIOS" --window-ms "$WINDOW_MS"
    --media "$work/music.mp3" --audio dummy)
for p in $PLAYERS; do
    case $p in
    kestrune) args+=(--player "kestrune=$player@Kestrune" --play-command "kestrune=$player|--play"
        --vis-seed "kestrune=kestrune/config.ini=$work/vis.ini"
        --plain-seed "kestrune=kestrune/config.ini=$work/plain.ini") ;;
    audacious) args+=(--player "audacious=audacious@Audacious"
        --seed "audacious=.config/audacious/plugin-registry=$work/aud-registry") ;;
    qmmp) args+=(--player "qmmp=qmmp@Qmmp" --seed "qmmp=.qmmp/qmmprc=$work/qmmprc") ;;
    esac
done
if [[ -n $BEFORE ]]; then
    args+=(--player "before=$BEFORE@Kestrune" --play-command "before=$BEFORE|--play"
        --vis-seed "before=kestrune/config.ini=$work/vis.ini"
        --plain-seed "before=kestrune/config.ini=$work/plain.ini")
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$race" "${args[@]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
