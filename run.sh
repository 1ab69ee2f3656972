#!/usr/bin/env bash
# Builds Kestrune Player (installing missing packages) and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target kestrune
exec build/release/kestrune "$@"
