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
for f in "$program" "$library"; do
  [ -e "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xpid= pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
ticks=$(getconf CLK_TCK)

for run in $(seq "$runs"); do
  rm -rf "$work/xdg"
  mkdir -p "$work/xdg/Kel"
  cat >"$work/xdg/Kel/kel_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KEL_CONFIG version="3" hint_number="5">
  <LANGUAGE language="english"/>
</KEL_CONFIG>
XML
  cp "$library" "$work/xdg/Kel/"

  XDG_DATA_HOME="$work/xdg" "$program" >"$work/program.log" 2>&1 &
  pid=$!
  cpu=
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --pid "$pid" --name '^Kelmara - Skerrow$' >/dev/null 2>&1; then
      # The command name may hold spaces: the fields after its ")" are fixed.
      cpu=$(sed 's/^.*) //' "/proc/$pid/stat" | awk -v t="$ticks" '{ printf "%.2f", ($12 + $13) / t }')
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  [ -n "$cpu" ] || { echo "run $run: no window" >&2; exit 1; }
  echo "run $run: $cpu s" >&2
  echo "$cpu" >>"$work/figures"
  kill -INT "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
done

sort -g "$work/figures" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "CPU before the window shows: median %.2f s of %d starts\n", m, NR }'
