#!/usr/bin/env bash
# Installs what is missing, builds (Release, warnings on) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${KORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only what the tests run: the benches are built by a plain `cmake --build`.
cmake --build "$build" --parallel "$(nproc)" --target korvane_tests
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# Two tests per core: the screen tests spend much of their time waiting for frames and
# timers, so one per core leaves the processor idle about 40 % of the run.
ctest --test-dir "$build" --output-on-failure --parallel "$(( $(nproc) * 2 ))" "$@"
