#!/usr/bin/env bash
# Starts the real program on a data folder holding the factory library, then
# starts it again on the same folder: the second start must end at once with
# 0, show no window, and leave every file of the folder byte for byte as it
# was, the user's presets file included; the first then quits with 0 as
# usual. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
library=$2
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
data=$work/xdg/Kel
mkdir -p "$data"
# The what's-new page is not due, so no web view starts.
cat >"$data/kel_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KEL_CONFIG version="3" hint_number="5">
  <LANGUAGE language="english"/>
</KEL_CONFIG>
XML
cp "$library" "$data/"
# The user's own presets, which a second program would save over.
presets=$data/kel_preset.PST
printf '%s' '<?xml version="1.0" encoding="UTF-8"?><KEL_PRESET_LIST><LIST_GROUP NAME="Mine">' \
  '<PRESET NAME="My own" VERSION="3"/></LIST_GROUP></KEL_PRESET_LIST>' >"$presets"

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/first.log" 2>&1 &
pid=$!
wait_for_window "$pid" >/dev/null

grep -q 'My own' "$presets" || fail "the first program lost the user's presets"

sums() { (cd "$data" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
before=$(sums)

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/second.log" 2>&1 &
second=$!
rc=0
wait_for_exit "$second" 30 "the second start" || rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
windows=$(xdotool search --onlyvisible --name '^Kelmara - Skerrow$' 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows after the second start"
[ "$(sums)" = "$before" ] || fail "the second start changed the data folder: $(diff <(echo "$before") <(sums))"
kill -0 "$pid" 2>/dev/null || fail "the first program ended"

kill -INT "$pid"
expect_clean_exit SIGINT
grep -q 'My own' "$presets" || fail "the user's presets were lost"

echo "ok"
