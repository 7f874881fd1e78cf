#!/usr/bin/env bash
# Starts the real program, opens the PLAY/REC page and then the KEYBOARD page
# by their tabs, and ends it once with SIGINT and once with the window's close
# button: both must exit with 0. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"
data=$work

# The tabs' middles in the window: the frame lies under a 27-pixel title bar,
# unscaled at 1024 x 640.
playrec_x=469
keyboard_x=768
tabs_y=53

start() {
  XDG_DATA_HOME="$data" "$bin" >"$data/out.log" 2>&1 &
  pid=$!
  win=$(wait_for_window "$pid")
}

visit_pages() {
  local x
  for x in "$playrec_x" "$keyboard_x"; do
    xdotool mousemove --window "$win" "$x" "$tabs_y" click 1
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the program ended after a tab click at x $x"
  done
}

start
visit_pages
kill -INT "$pid"
expect_clean_exit SIGINT

start
visit_pages
close_by_button "$win"
expect_clean_exit "the close button"

echo "ok"
