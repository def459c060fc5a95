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
source "$(dirname "$0")/support/idle-cpu.sh"

# Onboarding finished, so the main window shows at once.
prepare_home() {
  mkdir -p "$1/.config/Korvane"
  printf '[General]\nonboardedVersion=1\n' >"$1/.config/Korvane/Korvane.conf"
}

steps() {
  local vitals workbench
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
}

idle_cpu_main
