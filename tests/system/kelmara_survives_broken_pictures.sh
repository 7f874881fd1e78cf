#!/usr/bin/env bash
# Starts the real program three times on a data folder holding the factory
# library, whose current preset's picture (bagpipe_img/ghb.png, the first
# preset's on a first run) is in turn a PNG cut after its 100 x 100 header
# and one row, an empty file, and a header claiming 50000 x 50000 pixels:
# each time it must show its window, name the picture it could not read and
# why, and exit with 0 on SIGINT. Needs DISPLAY (test.sh provides it).
set -euo pipefail

bin=$1
library=$2
. "$(dirname "$0")/program.sh"

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"
[ -f "$library" ] || fail "no factory library at $library"
command -v python3 >/dev/null || fail "python3 is not installed"

# The three pictures, each a bare PNG header with what follows it.
python3 - "$work" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def header(width, height):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
row = zlib.compressobj(9)
first_row = row.compress(b"\0" + bytes((i % 13) * 3 for i in range(300))) + row.flush(zlib.Z_SYNC_FLUSH)
pictures = {
    "cut.png": header(100, 100) + chunk(b"IDAT", first_row),  # 71 bytes
    "empty.png": b"",
    "huge.png": header(50000, 50000) + chunk(b"IEND", b""),
}
for name, data in pictures.items():
    open(sys.argv[1] + "/" + name, "wb").write(data)
PY

check() { # picture, the reason the program must give
  local picture=$1 why=$2 data=$work/xdg/Kel
  rm -rf "$work/xdg"
  mkdir -p "$data/bagpipe_img"
  cp "$library" "$data/"
  cp "$work/$picture" "$data/bagpipe_img/ghb.png"

  XDG_DATA_HOME="$work/xdg" "$bin" >"$work/out.log" 2>&1 &
  pid=$!
  wait_for_window "$pid" >/dev/null
  local said=
  for _ in $(seq 300); do
    grep -q "bagpipe_img/ghb.png cannot be read: $why" "$work/out.log" && { said=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$said" ] || fail "$picture: no line names the picture and says '$why'"
  kill -INT "$pid"
  expect_clean_exit "SIGINT with $picture as the preset's picture"
}

check cut.png "it is cut short"
check empty.png "it is empty"
check huge.png "it claims 50000 x 50000 pixels"

echo "ok"
