#!/usr/bin/env bash
# Starts the real program on a fresh data folder, checks its window, and ends
# it once with SIGINT and once with the window's close button: both must run
# the whole shutdown and exit with 0. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"
data=$work

start() {
  XDG_DATA_HOME="$data" "$bin" >"$data/out.log" 2>&1 &
  pid=$!
  win=$(wait_for_window "$pid")
  geometry=$(xwininfo -id "$win")
  grep -q 'Width: 1024$' <<<"$geometry" || fail "window width: $geometry"
  grep -q 'Height: 640$' <<<"$geometry" || fail "window height: $geometry"
}

start
[ -d "$data/Kel/local" ] || fail "the data folder and its local folder were not created"
kill -INT "$pid"
expect_clean_exit SIGINT

start
close_by_button "$win"
expect_clean_exit "the close button"

echo "ok"
