#!/usr/bin/env bash
# Starts the real program on a configured data folder (no first-run
# overlays), clicks the EFFECTS tab, and ends it once with SIGINT and once
# with the window's close button: both must exit with 0 with the pedal-board
# built and shown. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
data=$work/xdg/Kel
mkdir -p "$data"
cat >"$data/kel_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KEL_CONFIG version="3" hint_number="5">
  <LANGUAGE language="english"/>
</KEL_CONFIG>
XML

start() {
  XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
  pid=$!
  win=$(wait_for_window "$pid")
  # The EFFECTS tab, third of the row, under the window's own 27-pixel title bar.
  for _ in $(seq 5); do
    xdotool mousemove --window "$win" 369 53 click 1 2>/dev/null || true
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null || fail "the program ended on the EFFECTS tab"
}

start
kill -INT "$pid"
expect_clean_exit SIGINT

start
close_by_button "$win"
expect_clean_exit "the close button"

echo "ok"
