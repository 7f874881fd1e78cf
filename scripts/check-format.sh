#!/usr/bin/env bash
# Checks that every C++ source of the program, its tests, benchmarks, tools
# and fuzz targets is formatted as .clang-format says; with --fix, formats
# them. Usage: scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                    'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
else
  "$format" --dry-run --Werror "${files[@]}"
fi
