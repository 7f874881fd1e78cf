#!/usr/bin/env bash
# Idle CPU of the program on HOME, PLAY/REC, EFFECTS and the MIDI console,
# against a bare JUCE window on the same X server. Each one is started on a
# private X server (Xvfb) with a configured data folder holding the factory
# library (no first-run overlays), left to settle, then its CPU time (user +
# system, /proc/PID/stat) is read over SECONDS; every figure is the median of
# RUNS starts. Prints each figure in percent of one core and its difference
# from the bare window. A benchmark, never a test: run it by hand, alone.
#
#   bench/idle_cpu.sh [--build DIR] [--program PATH] [--seconds N] [--settle N] [--runs N]
#
# DIR defaults to ./build (kelmara, bench/kel_bare_window and
# factory/KelmaraFactory.KML are taken from it); --program measures another
# build of the program against the same bare window.
set -euo pipefail

build=build program= seconds=20 settle=5 runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--program PATH] [--seconds N] [--settle N] [--runs N]" >&2; exit 2 ;;
  esac
done

program=${program:-$build/kelmara}
bare=$build/bench/kel_bare_window
library=$build/factory/KelmaraFactory.KML
needed=$bare
. "$(dirname "$0")/private_display.sh"

wait_window() { # pid title: the window id once it shows
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || { echo "the program ended before its window showed" >&2; return 1; }
    sleep 0.1
  done
  echo "no window titled '$2'" >&2
  return 1
}

click() { # window x y, in the window's coordinates (27-pixel title bar included)
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}

# Percent of one core over $seconds, after $settle; the mouse rests outside.
measure() { # pid
  sleep "$settle"
  xdotool mousemove 1270 1010
  sleep 1
  local before after
  before=$(cpu_ticks "$1")
  sleep "$seconds"
  after=$(cpu_ticks "$1")
  awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}

run_bare() {
  "$bare" >"$work/bare.log" 2>&1 &
  pid=$!
  wait_window "$pid" "Bare JUCE window" >/dev/null
  measure "$pid"
  stop
}

# Tab centres in the window: the tab row lies under the 27-pixel title bar;
# the MIDI console is the third tab along the MIDI page's bottom bar.
run_page() { # home|playrec|effects|console
  fresh_data
  XDG_DATA_HOME="$work/xdg" "$program" >"$work/program.log" 2>&1 &
  pid=$!
  local win
  win=$(wait_window "$pid" "Kelmara - Skerrow")
  sleep 1
  case $1 in
    playrec) click "$win" 468 53 ;;
    effects) click "$win" 368 53 ;;
    console) click "$win" 668 53; click "$win" 310 616 ;;
  esac
  measure "$pid"
  stop
}

declare -A result
for _ in $(seq "$runs"); do
  echo "bare $(run_bare)" >>"$work/figures"
  for page in home playrec effects console; do
    echo "$page $(run_page "$page")" >>"$work/figures"
  done
done

for name in bare home playrec effects console; do
  result[$name]=$(awk -v n="$name" '$1 == n { print $2 }' "$work/figures" | median)
done

echo "idle CPU, % of one core, median of $runs runs of ${seconds} s (display $DISPLAY)"
printf '%-10s %8s %8s\n' "" "cpu_%" "vs_bare"
for name in bare home playrec effects console; do
  printf '%-10s %8.2f %+8.2f\n' "$name" "${result[$name]}" "$(awk -v a="${result[$name]}" -v b="${result[bare]}" 'BEGIN { print a - b }')"
done
