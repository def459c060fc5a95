#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build-sanitize/, or KORVANE_SANITIZE_BUILD_DIR) and runs every test there.
# Extra arguments go to ctest (for example -R services/). At most 4 jobs by default
# (KORVANE_SANITIZE_JOBS to change it): the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVANE_SANITIZE_BUILD_DIR:-build-sanitize}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
jobs=${KORVANE_SANITIZE_JOBS:-4}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# g++ by default: the compiler scripts/install-deps.sh installs, and one whose library has
# std::source_location, which the tests use. KORVANE_SANITIZE_CXX=clang++ to choose clang (it
# builds this tree in well under half the time); a clang whose library lacks that (Debian 12's
# clang 14) is refused here rather than failing deep in the build. -O1 and line tables only:
# what the sanitizers need for exact, symbolized reports, at a fraction of the compile time of
# -O2 with full debug information.
cxx=${KORVANE_SANITIZE_CXX:-g++}
case "$cxx" in
  *clang++*) cc=${cxx/clang++/clang} ;;
  *g++*) cc=${cxx/g++/gcc} ;;
  *) echo "KORVANE_SANITIZE_CXX must name g++ or clang++, not $cxx" >&2; exit 2 ;;
esac
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx is not installed (scripts/install-deps.sh installs g++)" >&2
  exit 2
fi
if ! printf '#include <source_location>\nint main() { return int(std::source_location::current().line()); }\n' |
  "$cxx" -std=c++20 -x c++ - -o /dev/null 2>/dev/null; then
  echo "$cxx cannot build the tests: its C++ library lacks std::source_location; use g++" >&2
  exit 2
fi
# The cache names the compiler by its path, or by the bare name it was configured with.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\{0,1\}$cxx\$" "$build/CMakeCache.txt"; then
  echo "$build was configured with another compiler; remove it or set KORVANE_SANITIZE_BUILD_DIR" >&2
  exit 2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKORVANE_BUILD_BENCH=OFF -DKORVANE_TEST_TIMEOUT=3600 "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
# KORVANE_SANITIZE_TARGETS (space-separated) builds only those targets, for example
# "app_window_tst_HostileHome"; pass ctest a matching -R then.
targets=()
for t in ${KORVANE_SANITIZE_TARGETS:-}; do targets+=(--target "$t"); done
nice cmake --build "$build" --parallel "$jobs" "${targets[@]}"

supp="$(pwd)/scripts/sanitize"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# Instrumented code runs several times slower: QtTest's five minutes per test function are not
# enough for the window tests that open every screen at every text size.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1800000}
# The stall watchdog's limit is the GUI thread's processor time for an uninstrumented build;
# instrumented, with whole-stack allocation records (below), the same work costs several
# times as much, so the limit is ten times it: still far under the holds it is there for.
export KORVANE_STALL_LIMIT_MS=${KORVANE_STALL_LIMIT_MS:-5000}
# Leaks: only named third-party leaks are suppressed (sanitize/lsan.supp), never a library our
# own code runs through, so a leak of ours always shows. Allocations record whole stacks: Qt is
# built without frame pointers, and a fast unwind stops at the first Qt frame, too short to
# tell Qt's own leaks from ours (about twice the run time of a screen test).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
nice ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
