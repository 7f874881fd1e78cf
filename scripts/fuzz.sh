#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   scripts/fuzz.sh all SECONDS     every target at once, one process each
# TARGET is a folder of fuzz/ (fuzz_config, fuzz_archive, ...). Builds
# build-fuzz first (clang, libFuzzer, ASan and UBSan), then fuzzes on a
# working copy of the target's committed seeds and reproducers in
# build-fuzz/corpus/TARGET, so new inputs never land in the repository. A
# crash, a leak, a hang over 10 s or a use of more than 2 GB stops the run,
# leaves the input in build-fuzz/artifacts/TARGET/ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 TARGET|all SECONDS [libFuzzer options...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
target=$1
seconds=$2
shift 2
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

build=build-fuzz
targets=()
for dir in fuzz/fuzz_*/; do
  targets+=("$(basename "$dir")")
done
if [ "$target" = all ]; then
  wanted=("${targets[@]}")
  cmake_target=kel_fuzz
else
  [ -d "fuzz/$target" ] || { echo "no such target: fuzz/$target (one of: ${targets[*]})" >&2; exit 2; }
  wanted=("$target")
  cmake_target=$target
fi

KEL_FUZZ=1 ./scripts/install-deps.sh
cmake -S . -B "$build" -DKEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$cmake_target"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}
fi

# One target: the working corpus, then libFuzzer on it. Fails when libFuzzer
# does or when the run left an input in the artifacts (with -fork and
# -ignore_crashes, libFuzzer goes on after a crash and may exit with 0).
fuzz_one() {
  local name=$1
  shift
  local work=$build/corpus/$name
  local artifacts=$build/artifacts/$name
  local start=$build/artifacts/.start-$name
  mkdir -p "$work" "$artifacts"
  cp -p fuzz/"$name"/corpus/* "$work"/
  if [ -d "fuzz/$name/regressions" ]; then
    for file in fuzz/"$name"/regressions/*; do
      cp -p "$file" "$work/regression-$(basename "$file")"
    done
  fi
  touch "$start"
  local status=0
  # Inputs up to 1 MB, so deep nesting and size faults are in reach.
  "$build/fuzz/$name" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" || status=$?
  local found
  found=$(find "$artifacts" -type f -newer "$start" | sort)
  if [ -n "$found" ]; then
    echo "$name found $(echo "$found" | wc -l) input(s) that crash, leak or hang:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
  return "$status"
}

if [ "$target" != all ]; then
  fuzz_one "$target" "$@"
  exit
fi

# Every target in parallel, each with its log; a summary at the end.
logs=$build/logs
mkdir -p "$logs"
pids=()
for name in "${wanted[@]}"; do
  fuzz_one "$name" "$@" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!wanted[@]}"; do
  name=${wanted[$i]}
  if wait "${pids[$i]}"; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  # The last status line: "#N DONE cov: ..." or, with -fork, "#N: cov: ...".
  last=$(grep -E '^#[0-9]+:?[[:space:]].*cov: ' "$logs/$name.log" | tail -n 1 || true)
  echo "$name: $result ${last:-(no status line)}"
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$logs/$name.log" | sed 's/^/  /' || true
  if [ "$result" = FAILED ]; then
    echo "  last lines of $logs/$name.log:"
    tail -n 30 "$logs/$name.log" | sed 's/^/    /'
  fi
done
exit "$status"
