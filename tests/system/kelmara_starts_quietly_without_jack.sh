#!/usr/bin/env bash
# Starts the real program where no JACK server runs, once on a fresh data
# folder and once with a device file that chooses JACK, and ends it with
# SIGINT once its window shows: it must exit with 0 and print no line about
# JACK on standard output or standard error. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"
# A server name of its own, so a server that another test runs is not found.
export JACK_DEFAULT_SERVER="kel-none-$$-$RANDOM"
# As on a user's desktop: whether a server may be started is the program's choice.
unset JACK_NO_START_SERVER


[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
command -v xdotool >/dev/null || fail "xdotool is not installed"
if command -v jack_lsp >/dev/null; then
  jack_lsp >/dev/null 2>&1 && fail "a JACK server named $JACK_DEFAULT_SERVER answers"
fi

run() { # name: the program on the data folder $work/name, up and then ended with SIGINT
  local name=$1 rc=0 win=
  XDG_DATA_HOME="$work/$name" "$bin" >"$work/$name.out.log" 2>"$work/$name.err.log" &
  pid=$!
  win=$(wait_for_window "$pid")
  # Without the library nothing would speak of JACK, and this run would prove
  # nothing. A read of the maps can miss a line while the program maps and
  # unmaps memory, as it does while it starts: read again until it shows.
  local loaded=
  for _ in $(seq 300); do
    grep -q '/libjack\.so' "/proc/$pid/maps" 2>/dev/null && { loaded=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$loaded" ] || fail "$name: the JACK library is not loaded"

  kill -INT "$pid"
  wait_for_exit "$pid" 30 "SIGINT ($name)" || rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc after SIGINT"

  # The library's first complaint names no JACK: "Cannot connect to server socket".
  local stream
  for stream in out err; do
    if grep -iE 'jack|connect to server' "$work/$name.$stream.log" >&2; then
      fail "$name: the lines above about JACK went to std$stream"
    fi
  done
}

run fresh

# A user who played through JACK last time.
mkdir -p "$work/chosen/Kel/local"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
  printf '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""\r\n'
  printf '             audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceOutChans="11"/>\r\n'
  printf '\0'
} >"$work/chosen/Kel/local/kel_audio_midi_conf_V3.xml"
run chosen

echo "ok"
