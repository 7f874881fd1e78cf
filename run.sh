#!/usr/bin/env bash
# Installs what is missing, builds, gives a new data folder the factory
# library and the program's documents, and starts Kelmara.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target kelmara kel_factory_library kel_documents

# The data folder, as the program finds it.
if [[ "${XDG_DATA_HOME:-}" == /* ]]; then
  data="$XDG_DATA_HOME/Kel"
else
  data="$HOME/.local/share/Kel"
fi
mkdir -p "$data"

# The factory library, pictures and tunes where missing; the manuals and the
# what's-new pages always.
./scripts/install-data.sh "$data" build

exec ./build/kelmara "$@"
