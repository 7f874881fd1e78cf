#!/usr/bin/env bash
# Starts the real program with the what's-new page due and reads the page's
# area of the window from the X server: the first picture as soon as the
# window shows, then one after another until the page itself shows (its own
# green). No picture may be a blank white box: until its page has loaded the
# web view keeps out of sight and the overlay's own background shows.
# Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
picture=$2
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
data=$work/xdg/Kel
mkdir -p "$data/local"
# Configured before, the page not seen yet: the overlay shows it.
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<KEL_CONFIG version="3" hint_number="0"><LANGUAGE language="english"/></KEL_CONFIG>' >"$data/kel_config.xml"
page_colour=1f7a3c
printf '<html><body style="background:#%s; margin:0"><h1>New</h1></body></html>\n' "$page_colour" \
  >"$data/local/evolutions_en.html"

# The page's area inside the overlay, under the window's title bar, with a
# margin for the window's frame.
area=(80 160 840 360)

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
pid=$!
win=$(wait_for_window "$pid")

pictures=0
colour=0
for _ in $(seq 600); do
  read -r _ white _ colour < <("$picture" "$win" "${area[@]}" "$page_colour") \
    || fail "could not read the window's picture"
  pictures=$((pictures + 1))
  [ "$white" -lt 50 ] || fail "picture $pictures of the what's-new overlay is $white% pure white"
  [ "$colour" -ge 50 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended while showing what's new"
  sleep 0.1
done
[ "$colour" -ge 50 ] || fail "the what's-new page never showed in $pictures pictures"
echo "$pictures pictures before the page showed, none blank white"

kill -INT "$pid"
expect_clean_exit SIGINT
echo "ok"
