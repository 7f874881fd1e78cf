#!/usr/bin/env bash
# Starts a JACK server of its own on the dummy backend, a device file that
# chooses it, and the real program on a fresh data folder holding the factory
# library: the program's ports must appear on the server and be connected to
# its playback ports; after SIGINT it exits with 0 and its device file still
# names JACK. Needs DISPLAY (test.sh provides it). Exits 77 (skipped) only
# when no JACK server can start on this machine.
set -euo pipefail

bin=$1
library=$2

. "$(dirname "$0")/program.sh"
data=$work/xdg
export JACK_DEFAULT_SERVER="kel-test-$$-$RANDOM"
# Never let a client start a server of its own with other settings.
export JACK_NO_START_SERVER=1

jack_pid=

stop() { # pid: TERM, then KILL if it does not end within 5 s
  local p=$1
  kill "$p" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}

# The server goes too, and the program is asked to end before it is killed.
cleanup() {
  [ -n "$pid" ] && stop "$pid"
  [ -n "$jack_pid" ] && stop "$jack_pid"
  rm -rf "$work"
}

skip() {
  echo "SKIP: $*" >&2
  [ -f "$work/jackd.log" ] && cat "$work/jackd.log" >&2
  exit 77
}

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
[ -f "$library" ] || fail "no factory library at $library"
command -v jackd >/dev/null || skip "jackd is not installed"
command -v jack_lsp >/dev/null || skip "jack_lsp is not installed"
command -v xdotool >/dev/null || fail "xdotool is not installed"

# The server, at the rate and block size the device file asks for.
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
up=
for _ in $(seq 100); do
  if jack_lsp >/dev/null 2>&1; then up=1; break; fi
  kill -0 "$jack_pid" 2>/dev/null || { wait "$jack_pid" || true; jack_pid=; skip "jackd could not start"; }
  sleep 0.1
done
[ -n "$up" ] || skip "jackd did not answer within 10 s"
jack_lsp | grep -qx 'system:playback_1' || fail "the server has no system:playback_1"

# The device file as the program writes it, with a marker the program's own
# rewrite drops: JUCE's JACK device is named after the server's "system" client.
mkdir -p "$data/Kel/local"
conf=$data/Kel/local/kel_audio_midi_conf_V3.xml
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
  printf '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""\r\n'
  printf '             audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceOutChans="11"\r\n'
  printf '             writtenBy="test"/>\r\n'
  printf '\0'
} >"$conf"
cp "$library" "$data/Kel/"

XDG_DATA_HOME="$data" "$bin" >"$work/out.log" 2>&1 &
pid=$!

# JUCE's JACK client is "JUCEJack", one output port per playback port.
ports=
for _ in $(seq 300); do
  ports=$(jack_lsp 2>/dev/null | grep '^JUCEJack:' || true)
  [ "$(grep -c . <<<"$ports")" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its ports appeared"
  sleep 0.1
done
grep -qx 'JUCEJack:out_1' <<<"$ports" || fail "no port JUCEJack:out_1 on the server: $(jack_lsp 2>&1 | tr '\n' ' ')"
grep -qx 'JUCEJack:out_2' <<<"$ports" || fail "no port JUCEJack:out_2 on the server"

# Channels 1 and 2 are chosen, so they feed the two playback ports.
connections=$(jack_lsp -c JUCEJack 2>/dev/null || true)
grep -A1 -x 'JUCEJack:out_1' <<<"$connections" | grep -q 'system:playback_1' \
  || fail "JUCEJack:out_1 is not connected to system:playback_1: $connections"
grep -A1 -x 'JUCEJack:out_2' <<<"$connections" | grep -q 'system:playback_2' \
  || fail "JUCEJack:out_2 is not connected to system:playback_2: $connections"

# Quit as a user would, once the program runs with its window shown.
wait_for_window "$pid" >/dev/null
jack_lsp | grep -qx 'JUCEJack:out_1' || fail "the program's ports went away while it ran"
kill -INT "$pid"
rc=0
wait_for_exit "$pid" 15 SIGINT || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGINT"

# The program wrote its own state: JACK, the server's device, one zero byte at the end.
[ "$(tail -c 1 "$conf" | od -An -tx1 | tr -d ' ')" = "00" ] || fail "the device file does not end with a zero byte"
state=$(head -c -1 "$conf" | tr -d '\r')
grep -q 'deviceType="JACK"' <<<"$state" || fail "the device file does not name JACK: $state"
grep -q 'audioOutputDeviceName="system"' <<<"$state" || fail "the device file does not name the device: $state"
grep -q 'writtenBy=' <<<"$state" && fail "the program did not write its device file: $state"
jack_lsp | grep -q '^JUCEJack:' && fail "the program's ports outlived it"

echo "ok"
