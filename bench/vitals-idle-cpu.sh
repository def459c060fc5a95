#!/usr/bin/env bash
# How much of a core the real app uses while Vitals (the dashboard, with its live figures)
# sits idle, under the software and the default renderer, against the same app idle on the
# Workbench page measured in the same run. Starts the built app under its own Xvfb with a
# fresh home that has finished onboarding, and moves between the pages with the mouse.
#
#   bench/vitals-idle-cpu.sh [build/src/korvane] [seconds per reading, default 20]
#
# Needs Xvfb and xdotool. Not a test: it prints figures and never fails on them.
set -uo pipefail
app=${1:-build/src/korvane}
secs=${2:-20}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "not checked: $tool is not installed"; exit 0; }
done
[[ -x "$app" ]] || { echo "not checked: no app at $app (build it first)"; exit 0; }
app=$(realpath "$app")
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Per mille of one core used by pid over secs.
measure() {
  local pid=$1 a b
  a=$(cpu_ticks "$pid"); sleep "$secs"; b=$(cpu_ticks "$pid")
  echo $(( (b - a) * 1000 / tick / secs ))
}

percent() { printf '%d.%d %%' $(( $1 / 10 )) $(( $1 % 10 )); }

run() { # backend: software | default
  local backend=$1 home="$work/$1" xpid apid wid vitals workbench
  mkdir -p "$home/run" "$home/.config/Korvane" && chmod 700 "$home/run"
  # Onboarding finished, so the main window shows at once.
  printf '[General]\nonboardedVersion=1\n' >"$home/.config/Korvane/Korvane.conf"
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  local display
  read -r -t 10 display <&"$fd" || { echo "not checked: Xvfb did not start"; kill "$xpid" 2>/dev/null; return; }
  exec {fd}<&-
  (
    export USER="korvane-bench-$$" DISPLAY=":$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
    unset QT_QPA_PLATFORM
    if [[ $backend == software ]]; then export QT_QUICK_BACKEND=software; else unset QT_QUICK_BACKEND; fi
    "$app" >"$home/log.txt" 2>&1 &
    apid=$!
    sleep 8
    wid=$(xdotool search --name '^Korvane$' | head -1)
    if [[ -z $wid ]]; then echo "not checked: the $backend window did not show"; kill "$apid"; exit 0; fi
    # The sidebar's rows at the standard text size: Workbench, then Vitals below it.
    xdotool mousemove --window "$wid" 90 493 click 1
    sleep 4
    workbench=$(measure "$apid")
    xdotool mousemove --window "$wid" 90 530 click 1
    # Away from the window, so no hover effect redraws anything.
    xdotool mousemove 1590 990
    sleep 4
    vitals=$(measure "$apid")
    echo "$backend renderer: Vitals $(percent "$vitals") of a core; Workbench (reference) $(percent "$workbench")"
    kill "$apid" 2>/dev/null
    wait "$apid" 2>/dev/null
    if grep -qiE 'warning|error' "$home/log.txt"; then
      echo "$backend renderer: the app logged:"; grep -iE 'warning|error' "$home/log.txt" | head -5
    fi
  )
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
run software
run default
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
