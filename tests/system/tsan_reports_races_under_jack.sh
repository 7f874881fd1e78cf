#!/usr/bin/env bash
# Thread-sanitizer build only. Runs the race probe under a JACK server of its
# own (dummy backend) with the project's suppressions: the sanitizer must
# report the probe's race in its audio callback. With a suppression of the
# JACK device's process callback added, the same run must report nothing,
# which shows the probe's race does run under that callback. Exits 77
# (skipped) only when no JACK server can start on this machine.
set -euo pipefail

probe=$1
suppressions=$2

. "$(dirname "$0")/program.sh"
export JACK_DEFAULT_SERVER="kel-tsan-$$-$RANDOM"
export JACK_NO_START_SERVER=1

jack_pid=
stop_jack() {
  [ -n "$jack_pid" ] || return 0
  kill "$jack_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$jack_pid" 2>/dev/null || true
  wait "$jack_pid" 2>/dev/null || true
}
trap 'stop_jack; rm -rf "$work"' EXIT

skip() {
  echo "SKIP: $*" >&2
  [ -f "$work/jackd.log" ] && cat "$work/jackd.log" >&2
  exit 77
}

[ -f "$suppressions" ] || fail "no suppressions at $suppressions"
command -v jackd >/dev/null || skip "jackd is not installed"
command -v jack_lsp >/dev/null || skip "jack_lsp is not installed"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
up=
for _ in $(seq 100); do
  if jack_lsp >/dev/null 2>&1; then up=1; break; fi
  kill -0 "$jack_pid" 2>/dev/null || { wait "$jack_pid" || true; jack_pid=; skip "jackd could not start"; }
  sleep 0.1
done
[ -n "$up" ] || skip "jackd did not answer within 10 s"

# run NAME SUPPRESSIONS: the probe's output in $work/NAME.log; fails unless it played.
run() {
  local rc=0
  TSAN_OPTIONS="suppressions=$2 halt_on_error=0 exitcode=0" "$probe" >"$work/$1.log" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "the probe ended with $rc ($1)"
  grep -q '^probe ran ' "$work/$1.log" || fail "the probe did not play ($1)"
}

run narrow "$suppressions"
grep -q 'WARNING: ThreadSanitizer: data race' "$work/narrow.log" \
  || fail "no race reported with the project's suppressions"
grep -q 'raceProbeAudioSide' "$work/narrow.log" \
  || fail "the race reported is not the probe's"

{ cat "$suppressions"; echo 'race:juce::JackAudioIODevice::process'; } >"$work/broad.supp"
run broad "$work/broad.supp"
grep -q 'raceProbeAudioSide' "$work/broad.log" \
  && fail "the probe's race is not under the JACK device's process callback"

echo "ok"
