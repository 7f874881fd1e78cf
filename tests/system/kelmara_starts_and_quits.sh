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

finish() {
  local how=$1 rc=0
  wait_for_exit "$pid" 30 "$how" || rc=$?
  pid=
  [ "$rc" -eq 0 ] || { cat "$data/out.log" >&2; fail "exit code $rc after $how"; }
}

start
[ -d "$data/Kel/local" ] || fail "the data folder and its local folder were not created"
kill -INT "$pid"
finish SIGINT

start
# The close button is the rightmost of the title bar that the window draws. A
# window can show before it takes input (slow sanitizer builds), so the click
# comes again until the program goes.
for _ in $(seq 60); do
  xdotool mousemove --window "$win" 1012 12 click 1 2>/dev/null || true
  gone=
  for _ in $(seq 5); do
    kill -0 "$pid" 2>/dev/null || { gone=1; break; }
    sleep 0.1
  done
  [ -n "$gone" ] && break
done
finish "the close button"

echo "ok"
