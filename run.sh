#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelmara.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target kelmara

exec ./build/kelmara "$@"
