#!/usr/bin/env bash
# How much of a core the real app uses while its onboarding sheet sits idle on each page,
# under the software renderer and the default one, against the same app idle on its main
# window (onboarding finished) measured in the same run. Starts the built app under its own
# Xvfb with a fresh home and moves through the pages with Return, as a user would.
#
#   bench/onboarding-idle-cpu.sh [build/src/korvane] [seconds per page, default 10]
#
# Needs Xvfb and xdotool. Not a test: it prints figures and never fails on them.
set -uo pipefail
app=${1:-build/src/korvane}
secs=${2:-10}
source "$(dirname "$0")/support/idle-cpu.sh"

steps() {
  local page reference
  xdotool windowfocus "$wid" 2>/dev/null
  for page in 0 1 2 3 4; do
    sleep 2
    echo "$backend renderer, page $page: $(percent "$(measure "$apid")") of a core"
    xdotool key Return
  done
  # Return on the last page finishes onboarding: the main window alone is the reference.
  sleep 3
  reference=$(measure "$apid")
  echo "$backend renderer, main window after onboarding (reference): $(percent "$reference") of a core"
}

idle_cpu_main
