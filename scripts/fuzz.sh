#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS
# TARGET is a name from tests/fuzz (a file fuzz_TARGET.cpp there). Builds the targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (KORVANE_FUZZ_BUILD_DIR to change it), grows a
# working corpus there from the seeds in tests/fuzz/corpus/TARGET, and saves any crashing
# input to tests/fuzz/crashes/TARGET/, where the ordinary test fuzz/TARGET replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
if [ ! -f "tests/fuzz/fuzz_${target}.cpp" ]; then
  echo "no fuzz target named ${target}" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzzing needs clang (Debian: apt-get install clang)" >&2
  exit 1
fi
build=${KORVANE_FUZZ_BUILD_DIR:-build-fuzz}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON \
    -DKORVANE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
# Several targets may run at once (each uses one core); their builds take turns.
flock "$build/.build-lock" nice cmake --build "$build" --target "fuzz_${target}" \
  --parallel "${KORVANE_FUZZ_JOBS:-2}"

corpus="$build/corpus/${target}"
crashes="tests/fuzz/crashes/${target}"
mkdir -p "$corpus" "$crashes"
export QT_QPA_PLATFORM=offscreen
# Qt and exiv2 are not built with the sanitizer: their own allocations are not checked for
# leaks, and a leak is not what these runs look for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec nice "$build/tests/fuzz/fuzz_${target}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
  "$corpus" "tests/fuzz/corpus/${target}"
