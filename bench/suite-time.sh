#!/usr/bin/env bash
# Times the whole test suite as contributors and CI run it, in an existing build: at rest, beside
# ../shared/tools/busy-machine.sh (two busy loops per core and a syncing disk writer), and on two
# cores (taskset -c 0,1). Prints one table row a setting: the suite's wall time, how many tests
# passed, and the test program that took the largest share of its own limit. Figures only: it
# never fails on a time (a red run is printed as such).
#   bench/suite-time.sh [build folder] [settings...]      settings: rest busy two-cores
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
settings=("$@")
[ ${#settings[@]} -gt 0 ] || settings=(rest busy two-cores)
busy=$(cd .. && pwd)/shared/tools/busy-machine.sh
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

# Every test's limit, from ctest's own listing: "name seconds" a line.
limits=$(mktemp /tmp/korvane-suite-limits.XXXXXX)
ctest --test-dir "$build" --show-only=json-v1 2>/dev/null | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    for p in t.get("properties", []):
        if p["name"] == "TIMEOUT":
            print(t["name"], p["value"])
' >"$limits"

echo "| setting | wall time | passed | largest share of its limit |"
echo "| --- | --- | --- | --- |"
for setting in "${settings[@]}"; do
    log=$(mktemp /tmp/korvane-suite-time.XXXXXX)
    cores=$(nproc)
    run=(ctest --test-dir "$build" --output-on-failure)
    case $setting in
    rest) run+=(--parallel $((cores * 2))) ;;
    busy) run=("$busy" "${run[@]}" --parallel $((cores * 2))) ;;
    two-cores) run=(taskset -c 0,1 "${run[@]}" --parallel 4) ;;
    *) echo "unknown setting: $setting" >&2; exit 2 ;;
    esac
    start=$(date +%s)
    "${run[@]}" >"$log" 2>&1
    status=$?
    wall=$(($(date +%s) - start))
    passed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" |
        awk '{print $1 - $2 " of " $1}')
    # "Test #N: name .... Passed  12.34 sec": the name and its seconds.
    worst=$(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\1 \2/p' "$log" |
        awk 'NR == FNR { limit[$1] = $2; next }
             ($1 in limit) { printf "%.3f %s %.0f s of %.0f s\n", $2 / limit[$1], $1, $2, limit[$1] }' \
            "$limits" - | sort -rn | head -1 | cut -d' ' -f2-)
    [ $status -eq 0 ] || passed="$passed (red run: $log)"
    echo "| $setting | ${wall} s | ${passed:-none} | ${worst:-unknown} |"
done
