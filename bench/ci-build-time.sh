#!/usr/bin/env bash
# Measures what CI pays for a fresh clone: configure, build and test on two cores without
# ccache, in a clone of the given commit. Prints wall, user and system time of each stage,
# the CPU time of compiling and linking by kind of target, and the costliest steps. Figures
# only: it never fails on a time.
#   bench/ci-build-time.sh [commit] [folder]
# KORVANE_CORES picks the cores (default 0,1); KORVANE_SKIP_TESTS=1 stops after building;
# KORVANE_CMAKE_ARGS adds configure options (e.g. "-DKORVANE_UNITY=OFF -DKORVANE_TEST_PCH=OFF"
# for the figures without batches and precompiled headers).
set -euo pipefail
src=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$src" rev-parse "${1:-HEAD}")
dir=${2:-$(mktemp -d /tmp/korvane-ci-time.XXXXXX)}
cores=${KORVANE_CORES:-0,1}
rm -rf "$dir"
git clone -q --no-hardlinks "$src" "$dir"
git -C "$dir" checkout -q "$commit"
cd "$dir"
export CCACHE_DISABLE=1 QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# Every compile and link goes through a launcher that notes its CPU time and output.
cat >"$dir/steptime" <<'SH'
#!/bin/sh
out=unknown; prev=
for a in "$@"; do [ "$prev" = -o ] && out=$a; prev=$a; done
exec /usr/bin/time -a -o "$STEPTIME_LOG" -f "%U %S $out" "$@"
SH
chmod +x "$dir/steptime"
export STEPTIME_LOG=$dir/steps.log
: >"$STEPTIME_LOG"

# The machine's load, sampled every 15 s while the stages run (the figures mean little alone).
(while sleep 15; do cut -d' ' -f1 /proc/loadavg; done >"$dir/load.txt") &
sampler=$!
trap 'kill $sampler 2>/dev/null || true' EXIT

stage() { # name command...
  local name=$1
  shift
  if ! /usr/bin/time -f "$name: wall %e s, user %U s, sys %S s" -o "$dir/time-$name.txt" \
    taskset -c "$cores" "$@" >"$dir/log-$name.txt" 2>&1; then
    tail -30 "$dir/log-$name.txt"
    cat "$dir/time-$name.txt"
    echo "$name failed"
    return 1
  fi
  cat "$dir/time-$name.txt"
}
echo "commit $(git log --oneline -1)"
echo "options: ${KORVANE_CMAKE_ARGS:-(defaults)}"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
stage configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$dir/steptime" -DCMAKE_C_COMPILER_LAUNCHER="$dir/steptime" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$dir/steptime" ${KORVANE_CMAKE_ARGS:-}
jobs=$(taskset -c "$cores" nproc)
# What ./test.sh builds (KORVANE_BUILD_TARGET=all adds the benches).
stage build cmake --build build --parallel "$jobs" --target "${KORVANE_BUILD_TARGET:-korvane_tests}"
if [[ -z "${KORVANE_SKIP_TESTS:-}" ]]; then
  stage test ctest --test-dir build --output-on-failure --parallel "$((jobs * 2))" || true
  grep -E "tests passed|tests failed" "$dir/log-test.txt" || true
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk '{ s += $1; if ($1 > m) m = $1; n++ } END { if (n) printf "load while running: mean %.1f, highest %.1f (%d samples)\n", s / n, m, n }' "$dir/load.txt"
echo "build steps: $(grep -vc '^#' build/.ninja_log)"
echo "CPU time of compiles and links (user+sys), by kind:"
awk '{
  t = $1 + $2; out = $3; kind = "other compile"
  if (out ~ /\.gch$|\.pch$/) kind = "precompiled headers"
  else if (out !~ /\.o$/) kind = "link"
  else if (out ~ /mocs_compilation/) kind = "moc (mocs_compilation)"
  else if (out ~ /qmlcache|qmltyperegistration|qrc_|\.rcc|_init\.cpp|plugin/) kind = "QML module generated code"
  else if (out ~ /tests\/.*tst_/) kind = "test programs"
  else if (out ~ /korvane_services/) kind = "services library"
  else if (out ~ /korvane_qml/) kind = "module library"
  else if (out ~ /bench/) kind = "benchmarks"
  else if (out ~ /fuzz/) kind = "fuzz replays"
  sum[kind] += t; n[kind]++; total += t }
  END { for (k in sum) printf "  %-28s %4d steps %8.1f s\n", k, n[k], sum[k]
        printf "  %-28s %4s       %8.1f s\n", "total", "", total }' "$STEPTIME_LOG" | sort -t'|' -k1,1
echo "costliest steps (CPU s):"
awk '{ printf "%8.1f  %s\n", $1 + $2, $3 }' "$STEPTIME_LOG" | sort -nr | head -12
