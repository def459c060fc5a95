#!/usr/bin/env bash
# Installs what is missing, builds and starts Korvane.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${KORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target korvane
if [[ "$(uname -s)" != "Darwin" && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found. Start Korvane under a virtual display with:"
  echo "  xvfb-run -a -s '-screen 0 1600x1000x24' $build/src/korvane"
  exit 1
fi
exec "$build/src/korvane" "$@"
