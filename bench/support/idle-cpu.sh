# Shared part of the idle-CPU scripts (sourced, not run): checks what they need, measures a
# process's share of a core, and starts the built app under an Xvfb of its own with a fresh
# home. A script sets app and secs (and app_args, the app's arguments, if it needs any),
# defines steps (run in the app's environment with $apid, $wid and $backend set, printing its
# figures) and may define prepare_home (given the fresh home), then calls idle_cpu_main.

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
  local backend=$1 home="$work/$1" xpid
  mkdir -p "$home/run" && chmod 700 "$home/run"
  if declare -F prepare_home >/dev/null; then prepare_home "$home"; fi
  # A display number of its own: Xvfb writes the one it took to the given descriptor.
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
    "$app" ${app_args[@]+"${app_args[@]}"} >"$home/log.txt" 2>&1 &
    apid=$!
    sleep 8
    # The main window: the app's other top-level windows (a hidden one of its own) are not shown.
    wid=$(xdotool search --onlyvisible --name '^Korvane$' | head -1)
    if [[ -z $wid ]]; then echo "not checked: the $backend window did not show"; kill "$apid"; exit 0; fi
    steps
    kill "$apid" 2>/dev/null
    wait "$apid" 2>/dev/null
    if grep -qiE 'warning|error' "$home/log.txt"; then
      echo "$backend renderer: the app logged:"; grep -iE 'warning|error' "$home/log.txt" | head -5
    fi
  )
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
}

idle_cpu_main() {
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  run software
  run default
  echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
}
