#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on one
# virtual X server. KEL_SANITIZE=address or thread builds and tests in its own
# build tree with that sanitizer. KEL_FUZZ=1 instead builds the fuzz targets
# with clang, libFuzzer, ASan and UBSan in build-fuzz and fuzzes each for 30 s
# (KEL_FUZZ_SECONDS), failing when one finds a crash, a leak or a hang.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

if [ "${KEL_FUZZ:-0}" != 0 ]; then
  exec ./scripts/fuzz.sh all "${KEL_FUZZ_SECONDS:-30}"
fi

sanitize=${KEL_SANITIZE:-}
build=build${sanitize:+-$sanitize}
jobs=$(nproc)

# Our own targets build with the recommended warnings as errors; the
# sanitizer builds only report them.
werror=ON
[ -z "$sanitize" ] || werror=OFF
cmake -S . -B "$build" -DKEL_SANITIZE="$sanitize" -DKEL_WARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$build" -j "$jobs"

# One X server for the whole run.
display=
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

if [ "$sanitize" = address ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
fi
if [ "$sanitize" = thread ]; then
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs"
