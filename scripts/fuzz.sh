#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (-fsanitize=fuzzer,address,undefined)
# in build/fuzz, replays every seed corpus, then fuzzes each target briefly.
# The whole fuzzing time is KESTRUNE_FUZZ_BUDGET seconds (default 270), shared
# equally between the targets. A crash stops the script with the input that
# caused it under build/fuzz/crashes/; once mended, add that input to the
# target's seed folder (fuzz/<sub>/seeds/...) as a regression case.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
budget=${KESTRUNE_FUZZ_BUDGET:-270}
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRUNE_SANITIZE=ON -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF \
    -DKESTRUNE_SUBSYSTEMS="app;audio;tags;playlist;engine;vis" >/dev/null
mapfile -t lines < <(grep '|' "$build/fuzz-targets.txt")
targets=()
for l in "${lines[@]}"; do targets+=("${l%%|*}"); done
nice cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
per=$((budget / ${#targets[@]}))
((per >= 1)) || per=1
rm -rf "$build/crashes"
mkdir -p "$build/crashes"
for l in "${lines[@]}"; do
    IFS='|' read -r target program seeds <<<"$l"
    work="$build/corpus/$target"
    mkdir -p "$work"
    echo "== $target: replaying $(find "$seeds" -type f | wc -l) seeds, then fuzzing ${per}s"
    "$program" -runs=0 "$seeds"
    log="$build/$target.log"
    status=0
    # A fixed seed and a cap on runs keep a run repeatable: what passed here passes in CI.
    "$program" -seed=1 -runs="${KESTRUNE_FUZZ_RUNS:-300000}" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$work" "$seeds" \
        >"$log" 2>&1 || status=$?
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" || true
    if ((status != 0)); then
        tail -n 80 "$log"
        echo "fuzz: $target failed; the input is in $build/crashes/"
        exit 1
    fi
done
echo "fuzz: ${#targets[@]} targets, ${per}s each, no crash"
