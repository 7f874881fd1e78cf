#!/usr/bin/env bash
# Starts the real program on a data folder whose configuration holds MIDI
# settings in an older form (a channel counted from 0, a keyboard channel
# beyond 15, bindings and program changes out of order, the language first),
# ends it with SIGINT, and checks that it wrote them back in its own form:
# the attributes in order, bindings then program changes, before the
# language. The what's-new page is not due, so no web view starts. Needs
# DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
command -v xmllint >/dev/null || fail "xmllint is needed"

data=$work/xdg/Kel
mkdir -p "$data"
cat >"$data/kel_config.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<KEL_CONFIG version="3" hint_number="5">
  <LANGUAGE language="english"/>
  <MIDI channel="2" KeyboardMidiChannel="16" Staccato="1" Holdtime="0.25">
    <PC NUMBER="9" PRESET="Second"/>
    <MIDI_PARAM name="DRONE_ON" value="36" CC="0" inversed="1" toggle="2"/>
    <MIDI_PARAM name="NO_SUCH_PARAMETER" value="3" CC="1"/>
    <MIDI_PARAM name="VOLUME" value="7" CC="1" inversed="0" toggle="0"/>
    <PC NUMBER="4" PRESET="First"/>
  </MIDI>
</KEL_CONFIG>
XML

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
pid=$!
wait_for_window "$pid" >/dev/null
kill -INT "$pid"
rc=0
wait_for_exit "$pid" 30 SIGINT || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGINT"

# The file ends in a zero byte, which xmllint does not take.
tr -d '\000' <"$data/kel_config.xml" >"$work/written.xml"
query() { xmllint --xpath "$1" "$work/written.xml" 2>/dev/null || true; }
expect() {
  local what=$1 got=$2 want=$3
  [ "$got" = "$want" ] || fail "$what: got '$got', expected '$want'"
}

expect "elements under the root" "$(query 'count(/KEL_CONFIG/*)')" 2
expect "first element" "$(query 'name(/KEL_CONFIG/*[1])')" MIDI
expect "second element" "$(query 'name(/KEL_CONFIG/*[2])')" LANGUAGE
# Channel 2 counted from 0 is 3; the keyboard's 16 and the control that
# follows it are every channel (0).
expect "MIDI attributes" "$(query '/KEL_CONFIG/MIDI/@*' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" \
  'transpose="0" ChanterMidiChannel="3" ChanterMidiON="1" KeyboardMidiChannel="0" KeyboardMidiON="1" ControlMidiChannel="0" controlerType="2" chanterFondamental="70" ChanterModeMgtOn="1" Staccato="1" Velocity="0" Holdtime="0.25"'
expect "MIDI children" "$(query '/KEL_CONFIG/MIDI/*' | tr -d '\n' | sed 's/> *</></g')" \
  '<MIDI_PARAM name="VOLUME" value="7" CC="1" inversed="0" toggle="0"/><MIDI_PARAM name="DRONE_ON" value="36" CC="0" inversed="1" toggle="2"/><PC NUMBER="4" PRESET="First"/><PC NUMBER="9" PRESET="Second"/>'

echo "ok"
