#!/usr/bin/env bash
# Renders one workload through kel_render and through fluidsynth, as fast as
# each can, and prints what each costs: CPU (user + system) per second of
# audio and peak memory, with the ratios between the two.
#
# The workload: 60 s of a chanter playing 4 notes a second (low A, C#, B, E
# over and over, each held until the next) with the three drones, at 48 kHz in
# blocks of 256 frames. kel_render plays the notes on the on-screen keyboards'
# channel with its drones switched on, effects off and then every effect on
# (kel_bench's heavy settings, valve noise and metronome included).
# fluidsynth plays the FluidR3 General MIDI bag pipe (program 110) for the
# chanter and the same program's held notes for the drones (two an octave
# below low A, one two octaves below, each on a channel of its own), dry
# (reverb and chorus off) and with its defaults (reverb and chorus on).
#
#   bench/vs_fluidsynth.sh [BUILD_DIR]      (default: build)
#
# KEL_VS_RUNS (default 3) runs each renderer that many times; the table gives
# the median CPU and the largest peak. Installs fluidsynth, its sound font and
# GNU time when missing (sudo for apt-get only when not root), and builds
# kel_render and the factory library in BUILD_DIR, which must be configured.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${KEL_VS_RUNS:-3}
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
seconds=60
rate=48000
block=256

# What is missing, installed as scripts/install-deps.sh installs.
missing=()
for p in fluidsynth fluid-soundfont-gm time; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get=(apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    apt_get=(sudo apt-get)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${apt_get[@]}" update -qq || true
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f "$build/CMakeCache.txt" ] || { echo "configure $build first (./run.sh or ./test.sh do)" >&2; exit 1; }
cmake --build "$build" --target kel_render kel_factory_library >/dev/null
[ -f "$soundfont" ] || { echo "no sound font at $soundfont" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
cp -r "$build/factory/." "$work/data/"

# --- The MIDI files: format 0, 480 ticks a quarter, 120 quarters a minute. ---

# A number as a MIDI variable-length quantity, in printf escapes.
vlq() {
  local n=$1 bytes
  bytes=$(printf '\\x%02x' $((n & 0x7f)))
  n=$((n >> 7))
  while [ "$n" -gt 0 ]; do
    bytes=$(printf '\\x%02x' $(((n & 0x7f) | 0x80)))$bytes
    n=$((n >> 7))
  done
  printf '%s' "$bytes"
}

# Writes FILE from events "TICK HEX..." (one a line, in time order) on stdin.
write_midi() {
  local file=$1 track="" last=0 tick bytes hex
  while read -r tick bytes; do
    hex=""
    for b in $bytes; do hex+="\\x$b"; done
    track+="$(vlq $((tick - last)))$hex"
    last=$tick
  done
  track+="$(vlq 0)\\xff\\x2f\\x00"
  local length
  length=$(printf '%b' "$track" | wc -c)
  {
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
    printf 'MTrk'
    printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((length >> 24 & 255)) $((length >> 16 & 255)) \
      $((length >> 8 & 255)) $((length & 255)))"
    printf '%b' "$track"
  } >"$file"
}

note_ticks=240 # a quarter of a second
notes=$((seconds * 4))
tune=(46 4a 48 4d) # low A, C#, B, E as the chanter's notes

# The chanter's notes on channel 1: NOTE-ON HEX at each step, off at the next.
chanter_events() {
  local i note
  for ((i = 0; i < notes; i++)); do
    note=${tune[$((i % 4))]}
    echo "$((i * note_ticks)) 90 $note 64"
    echo "$(((i + 1) * note_ticks)) 80 $note 00"
  done
}

{
  echo "0 ff 51 03 07 a1 20"
  chanter_events
} | write_midi "$work/kelmara.mid"

# Program 110 (109 from 0) everywhere; the drones held on channels 2 to 4.
{
  echo "0 ff 51 03 07 a1 20"
  echo "0 c0 6d"
  echo "0 c1 6d"
  echo "0 c2 6d"
  echo "0 c3 6d"
  echo "0 91 3a 64"
  echo "0 92 3a 64"
  echo "0 93 2e 64"
  chanter_events
  end=$((notes * note_ticks))
  echo "$end 81 3a 00"
  echo "$end 82 3a 00"
  echo "$end 83 2e 00"
} | write_midi "$work/fluidsynth.mid"

# --- The renders. ---

effects_off=(REV_CHT_ON=false REV_DRO_ON=false EQ_CHT_ON=false EQ_DRO_ON=false SPREAD_ON=false DELAY_ON=false
  FLANGER_ON=false VIBRATO_ON=false HUMANIZE_ON=false VALVE_ON=false METRONOME_ON=false)
every_effect=(REV_CHT_ON=true REV_CHT_LIST=5 REV_DRO_ON=true REV_DRO_LIST=2
  EQ_CHT_ON=true EQ_CHT_BASS=1.4 EQ_CHT_MID=0.7 EQ_CHT_TREB=1.6
  EQ_DRO_ON=true EQ_DRO_BASS=0.6 EQ_DRO_MID=1.3 EQ_DRO_TREB=0.8
  SPREAD_ON=true DELAY_ON=true DELAY_LIST=1 FLANGER_ON=true FLANGER_LIST=3
  VIBRATO_ON=true VIBRATO_LIST=1 HUMANIZE_ON=true HUMANIZE_LIST=3
  VALVE_ON=true METRONOME_ON=true METRONOME_TEMPO=120)

# The command lines; /usr/bin/time runs them, so they are arrays, not functions.
kel_command() {
  local s
  kel=("$build/bench/kel_render" --data "$work/data" --midi "$work/kelmara.mid" --out "$work/out.wav"
    --rate "$rate" --block "$block")
  for s in CHANTER_SECOND_ACTIVE=false DRONE_ON=true "$@"; do kel+=(--set "$s"); done
}
fluid=(fluidsynth -q -ni -F "$work/out.wav" -r "$rate" -z "$block")

# Runs a command KEL_VS_RUNS times; prints "<median cpu s> <largest peak KB>".
measure() {
  local cpus=() peak=0 i user sys kb
  for ((i = 0; i < runs; i++)); do
    if ! /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >"$work/log" 2>&1; then
      cat "$work/log" >&2
      echo "failed: $*" >&2
      exit 1
    fi
    read -r user sys kb < <(tail -n 1 "$work/time")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s\n' "${cpus[@]}" | sort -g | awk -v n="$runs" -v peak="$peak" \
    '{ v[NR] = $1 } END { m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; print m, peak }'
}

echo "Rendering ${seconds} s at ${rate} Hz in ${block}-frame blocks, ${runs} run(s) each..." >&2
kel_command "${effects_off[@]}"
read -r kel_off_cpu kel_off_kb < <(measure "${kel[@]}")
kel_command "${every_effect[@]}"
read -r kel_all_cpu kel_all_kb < <(measure "${kel[@]}")
read -r fs_dry_cpu fs_dry_kb < <(measure "${fluid[@]}" -R 0 -C 0 "$soundfont" "$work/fluidsynth.mid")
read -r fs_def_cpu fs_def_kb < <(measure "${fluid[@]}" "$soundfont" "$work/fluidsynth.mid")

awk -v s="$seconds" \
  -v ko="$kel_off_cpu" -v kom="$kel_off_kb" -v ka="$kel_all_cpu" -v kam="$kel_all_kb" \
  -v fd="$fs_dry_cpu" -v fdm="$fs_dry_kb" -v ff="$fs_def_cpu" -v ffm="$fs_def_kb" 'BEGIN {
  printf "%-38s %12s %10s %10s\n", "", "CPU ms / s", "CPU s", "peak MB"
  row("Kelmara, effects off", ko, kom)
  row("Kelmara, every effect on", ka, kam)
  row("fluidsynth, dry (no reverb, chorus)", fd, fdm)
  row("fluidsynth, default (reverb, chorus)", ff, ffm)
  printf "\n"
  printf "Kelmara every effect / fluidsynth default: %.2f (aim at most 0.6)\n", ka / ff
  printf "Kelmara effects off / fluidsynth dry:      %.2f (aim at most 0.5)\n", ko / fd
  printf "Peak memory, Kelmara / fluidsynth:         %.2f (aim below 1)\n", (kam > kom ? kam : kom) / (ffm > fdm ? ffm : fdm)
}
function row(name, cpu, kb) { printf "%-38s %12.2f %10.2f %10.1f\n", name, cpu * 1000 / s, cpu, kb / 1024 }'
