#!/usr/bin/env bash
# Starts the real program on a data folder whose configuration, preferences,
# device file, instruments and preset lists (loose and inside an archive) hold the eight
# bytes that once made the XML parser loop for ever, or text that ends in
# malformed UTF-8: it must show its window, say which files it could not
# read, and exit with 0 on SIGINT. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"

data=$work/xdg/Kel
mkdir -p "$data/local" "$work/archive"
hang='<_><??>n'
for file in kel_config.xml local/kel_prefs.xml local/kel_audio_midi_conf_V3.xml hang.CHT hang.DRO hang.PST; do
  printf '%s' "$hang" >"$data/$file"
done
printf '<K>\xff' >"$data/cut.PST"

# The same files inside an archive, where python3 can make one.
if command -v python3 >/dev/null; then
  python3 - "$data/hang.KML" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name in ("hang.CHT", "hang.DRO", "hang.PST"):
        archive.writestr(name, "<_><??>n")
    archive.writestr("cut.PST", b"<K>\xff")
PY
fi

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
pid=$!
wait_for_window "$pid" >/dev/null
kill -INT "$pid"
rc=0
wait_for_exit "$pid" 30 SIGINT || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGINT"

grep -q 'kel_config.xml cannot be read' "$work/out.log" || fail "no line names the configuration it could not read"
grep -q 'kel_prefs.xml cannot be read' "$work/out.log" || fail "no line names the preferences it could not read"
grep -q 'hang.CHT cannot be read' "$work/out.log" || fail "no line names the instrument it could not read"
grep -q 'cut.PST cannot be read' "$work/out.log" || fail "no line names the preset list it could not read"
# The configuration is the program's own again.
grep -q '<KEL_CONFIG ' "$data/kel_config.xml" || fail "the configuration was not rewritten"
grep -q '<KEL_CONFIG ' "$data/local/kel_prefs.xml" || fail "the preferences were not rewritten"

echo "ok"
