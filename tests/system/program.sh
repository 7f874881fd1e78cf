# Sourced by the system tests that run the real program: a scratch folder
# ($work) removed on exit, the program's pid ($pid) killed on exit if still
# set, fail() showing the logs kept in $work, and the waits below.
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  local log
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# wait_for_window PID: prints the id of the program's window once it shows.
wait_for_window() {
  local p=$1 w=
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --pid "$p" --name '^Kelmara - Skerrow$' 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$p" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
  done
  fail "no window titled 'Kelmara - Skerrow'"
}

# wait_for_exit PID SECONDS HOW: waits for the program to end after HOW and
# returns its exit code; fails when it still runs after SECONDS.
wait_for_exit() {
  local p=$1 seconds=$2 how=$3 code=0
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$p" 2>/dev/null && fail "still running $seconds s after $how"
  wait "$p" || code=$?
  return "$code"
}

# expect_clean_exit HOW: waits for $pid to end after HOW and fails, showing
# its logs, unless it exits with 0; $pid is cleared.
expect_clean_exit() {
  local how=$1 rc=0
  wait_for_exit "$pid" 30 "$how" || rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "exit code $rc after $how"
}

# close_by_button WINDOW: clicks the close button, the rightmost of the title
# bar that the window draws. A window can show before it takes input (slow
# sanitizer builds), so the click comes again until $pid goes.
close_by_button() {
  local w=$1 gone
  for _ in $(seq 60); do
    xdotool mousemove --window "$w" 1012 12 click 1 2>/dev/null || true
    gone=
    for _ in $(seq 5); do
      kill -0 "$pid" 2>/dev/null || { gone=1; break; }
      sleep 0.1
    done
    [ -n "$gone" ] && return 0
  done
}
