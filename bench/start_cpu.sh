#!/usr/bin/env bash
# CPU time the program spends before its window shows: the program is
# started RUNS times on a private X server (Xvfb) with a configured data
# folder holding the factory library (no first-run overlays); as soon as its
# window is visible, its user + system time is read from /proc/PID/stat.
# Prints each start's figure and the median, in seconds. A benchmark, never
# a test: run it by hand, alone.
#
#   bench/start_cpu.sh [--build DIR] [--program PATH] [--runs N]
set -euo pipefail

build=build program= runs=7
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--program PATH] [--runs N]" >&2; exit 2 ;;
  esac
done
program=${program:-$build/kelmara}
library=$build/factory/KelmaraFactory.KML
. "$(dirname "$0")/private_display.sh"

for run in $(seq "$runs"); do
  fresh_data

  XDG_DATA_HOME="$work/xdg" "$program" >"$work/program.log" 2>&1 &
  pid=$!
  cpu=
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --pid "$pid" --name '^Kelmara - Skerrow$' >/dev/null 2>&1; then
      cpu=$(awk -v c="$(cpu_ticks "$pid")" -v t="$ticks" 'BEGIN { printf "%.2f", c / t }')
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  [ -n "$cpu" ] || { echo "run $run: no window" >&2; exit 1; }
  echo "run $run: $cpu s" >&2
  echo "$cpu" >>"$work/figures"
  stop
done

echo "CPU before the window shows: median $(median <"$work/figures") s of $runs starts"
