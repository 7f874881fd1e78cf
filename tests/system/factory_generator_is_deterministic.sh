#!/usr/bin/env bash
# The generator writes the same bytes every time, so builds are reproducible.
set -euo pipefail
gen=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in a b; do
  "$gen" --library "$out/$run/KelmaraFactory.KML" --valve "$out/$run/valve_FXL.zip" \
         --metronome "$out/$run/metronome_FXL.zip" \
         --scale "$out/$run/scale.mid" --march "$out/$run/march.mid"
done
for f in KelmaraFactory.KML valve_FXL.zip metronome_FXL.zip scale.mid march.mid; do
  cmp "$out/a/$f" "$out/b/$f"
done
echo ok
