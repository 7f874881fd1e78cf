#!/usr/bin/env bash
# Starts the real program on a data folder where the what's-new page is due,
# so its web view starts with the window, and asks it to quit half a second
# after the window shows, once by SIGINT and once by the close button: it
# must end with 0, having saved its configuration, and leave no web view
# process behind; killed outright, it leaves none either. Prints how long
# each quit took. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
data=$work/xdg/Kel

# The framework runs the view in "<program> --juce-gtkwebkitfork-child ...".
web_children() {
  local f arg0 arg1
  for f in /proc/[0-9]*/cmdline; do
    { IFS= read -r -d '' arg0 && IFS= read -r -d '' arg1; } 2>/dev/null <"$f" || continue
    [ "$arg0" = "$bin" ] && [ "$arg1" = --juce-gtkwebkitfork-child ] && echo "${f%/cmdline}"
  done
  return 0
}

# A data folder configured before, the page not seen yet: the overlay shows it.
fresh_data() {
  rm -rf "$data"
  mkdir -p "$data/local"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<KEL_CONFIG version="3" hint_number="0"><LANGUAGE language="english"/></KEL_CONFIG>' >"$data/kel_config.xml"
  printf '<html><body><h1>New</h1><p>%s</p></body></html>\n' "$(seq 2000 | tr '\n' ' ')" >"$data/local/evolutions_en.html"
}

quit_during_start() {
  local how=$1 win started ended
  fresh_data

  XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
  pid=$!
  win=$(wait_for_window "$pid")
  sleep 0.5
  started=$(date +%s.%N)
  case $how in
    SIGINT) kill -INT "$pid" ;;
    button) close_by_button "$win" ;;
  esac
  expect_clean_exit "$how"
  ended=$(date +%s.%N)
  echo "quit by $how took $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s"

  [ "$(tail -c 1 "$data/kel_config.xml" | od -An -tx1 | tr -d ' ')" = "00" ] \
    || fail "the configuration was not saved after $how"
  tr -d '\000' <"$data/kel_config.xml" | grep -q '<MIDI ' || fail "the configuration was not saved after $how"

  for _ in $(seq 100); do
    [ -z "$(web_children)" ] && break
    sleep 0.1
  done
  [ -z "$(web_children)" ] || fail "a web view process outlived the program after $how"
}

quit_during_start SIGINT
quit_during_start button

# Killed outright, the program cannot end its web view: the view ends itself.
fresh_data
XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
pid=$!
wait_for_window "$pid" >/dev/null
for _ in $(seq 300); do
  [ -n "$(web_children)" ] && break
  sleep 0.1
done
[ -n "$(web_children)" ] || fail "no web view process started"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
for _ in $(seq 100); do
  [ -z "$(web_children)" ] && break
  sleep 0.1
done
[ -z "$(web_children)" ] || fail "a web view process outlived the killed program"

echo "ok"
