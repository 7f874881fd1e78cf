#!/usr/bin/env bash
# Starts the real program on a data folder whose configuration, preferences,
# device file, user presets, a MIDI chanter definition and the only entry of
# an archive are each 30,000 elements deep (the parser once overflowed its
# stack on any of them): it must show its window, say which files it could
# not read, keep the unreadable presets and exit with 0 on SIGINT.
# Needs DISPLAY (test.sh provides it) and python3 for the archive.
set -euo pipefail

bin=$1
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"

data=$work/xdg/Kel
mkdir -p "$data/local"
deep=$work/deep.xml
python3 -c 'import sys; sys.stdout.write("<a>" * 30000)' >"$deep"
for file in kel_config.xml local/kel_prefs.xml local/kel_audio_midi_conf_V3.xml kel_preset.PST deep.CTM; do
  cp "$deep" "$data/$file"
done
python3 - "$data/deep.KML" "$deep" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(sys.argv[2], "deep.PST")
PY

XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
pid=$!
wait_for_window "$pid" >/dev/null
kill -INT "$pid"
expect_clean_exit SIGINT

for name in kel_config.xml kel_prefs.xml kel_audio_midi_conf_V3.xml kel_preset.PST deep.CTM deep.PST; do
  grep -q "$name cannot be read: it nests elements deeper than" "$work/out.log" \
    || fail "no line says $name nests too deep"
done
# Kept as it was, or aside once a save had to replace it.
cmp -s "$deep" "$data/kel_preset.PST" || cmp -s "$deep" "$data/kel_preset.PST.unreadable" \
  || fail "the unreadable presets were lost"
grep -q '<KEL_CONFIG ' "$data/kel_config.xml" || fail "the configuration was not rewritten"

echo "ok"
