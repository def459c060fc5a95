#!/usr/bin/env bash
# How long the real app's window goes without answering while it opens a large phone backup
# (300,000 files in 1,562 domains, 100,000 of them camera-roll photos), against the same
# window sitting idle on the phone screen, measured in the same run, under the software and
# the default renderer. Starts the built app under its own Xvfb with a fresh home whose backup
# folder holds that backup, on the phone screen, and clicks the backup's row.
#
# "Answering" is the window manager's ping (_NET_WM_PING), which the window answers from its
# GUI thread's event loop: the longest answer is the longest the window was frozen. Each
# figure also says how much processor time the GUI thread spent within one answer (its own
# work, which the machine's load hardly changes, against the waiting a loaded machine adds).
#
#   bench/open-backup-window.sh [build/src/korvane] [seconds watched after the click, default 30]
#
# Needs Xvfb, xdotool and python3. Not a test: it prints figures and never fails on them.
set -uo pipefail
app=${1:-build/src/korvane}
secs=${2:-30}
idle_secs=10
here=$(cd "$(dirname "$0")" && pwd)
app_args=(korvane://module/devices)
source "$here/support/idle-cpu.sh"
command -v python3 >/dev/null || { echo "not checked: python3 is not installed"; exit 0; }

backup_name=00008110-0001BENCH0000
# Where the backup lies: made once, then moved into each run's home.
fixture=""

prepare_home() {
  local root="$1/Library/Application Support/MobileSync/Backup"
  mkdir -p "$1/.config/Korvane" "$root"
  # Onboarding finished, so the main window shows at once.
  printf '[General]\nonboardedVersion=1\n' >"$1/.config/Korvane/Korvane.conf"
  if [[ -z $fixture ]]; then
    echo "making the backup ($(python3 "$here/support/large-phone-backup.py" "$root/$backup_name"))"
  else
    mv "$fixture" "$root/$backup_name"
  fi
  fixture="$root/$backup_name"
}

# "pings N longest MS cpu MS busiest MS ..." -> the value after key.
field() { awk -v key="$2" '{ for (i = 1; i < NF; ++i) if ($i == key) print $(i + 1) }' <<<"$1"; }

steps() {
  local idle opening ready="$HOME/pinging" pinger before after
  # The link opened the phone screen; its backup list was read meanwhile.
  idle=$(python3 "$here/support/x-ping.py" "$wid" "$apid" "$idle_secs")
  python3 "$here/support/x-ping.py" "$wid" "$apid" "$secs" "$ready" >"$HOME/opening.txt" &
  pinger=$!
  until [[ -f $ready ]]; do sleep 0.1; done
  before=$(cpu_ticks "$apid")
  # The backup's row, the only one under "Backups on this Mac" (no phone is connected), at
  # the standard text size in the window's first size.
  xdotool mousemove --window "$wid" 700 477 click 1
  wait "$pinger"
  after=$(cpu_ticks "$apid")
  opening=$(cat "$HOME/opening.txt")
  # Opening 300,000 files takes seconds of processor time; much less means the click missed.
  if (( (after - before) * 1000 / tick < 1000 )); then
    echo "$backend renderer: not checked: the backup did not open (the click missed its row?)"
    return
  fi
  echo "$backend renderer, opening the backup: longest answer $(field "$opening" longest) ms" \
    "($(field "$opening" cpu) ms of it the GUI thread's own work), most GUI-thread work within" \
    "one answer $(field "$opening" busiest) ms, $(field "$opening" over50) of" \
    "$(field "$opening" pings) answers over 50 ms"
  echo "$backend renderer, idle on the same screen (reference): longest answer" \
    "$(field "$idle" longest) ms, most GUI-thread work within one answer" \
    "$(field "$idle" busiest) ms"
  awk -v a="$(field "$opening" longest)" -v b="$(field "$idle" longest)" \
    -v c="$(field "$opening" busiest)" -v d="$(field "$idle" busiest)" -v r="$backend" \
    'BEGIN { printf "%s renderer: longest answer %.1fx the reference; most work within one answer %.1fx\n", r, a / (b > 0 ? b : 1), c / (d > 0 ? d : 1) }'
}

idle_cpu_main
