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
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
