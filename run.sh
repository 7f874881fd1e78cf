#!/usr/bin/env bash
# Installs what is missing, builds, gives a new data folder the factory
# library, and starts Kelmara.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target kelmara kel_factory_library

# The data folder, as the program finds it.
if [[ "${XDG_DATA_HOME:-}" == /* ]]; then
  data="$XDG_DATA_HOME/Kel"
else
  data="$HOME/.local/share/Kel"
fi
mkdir -p "$data"

# Only a folder without any instrument library gets the factory one; a user's
# file is never replaced.
if [ -z "$(find -L "$data" -maxdepth 1 -type f -iname '*.kml' -print -quit)" ] &&
   [ -z "$(find -L "$data" -type f \( -iname '*.cht' -o -iname '*.dro' \) -print -quit)" ]; then
  cp -n build/factory/KelmaraFactory.KML "$data/"
fi

# The instruments' pictures: only the missing ones, so a user's own stay. The
# test comes first as newer cp -n fails when it skips a file.
mkdir -p "$data/bagpipe_img"
for picture in build/factory/bagpipe_img/*.png; do
  [ -f "$picture" ] || continue
  [ -e "$data/bagpipe_img/$(basename "$picture")" ] || cp -n "$picture" "$data/bagpipe_img/"
done

# The factory tunes, in the same way: a tune of the same name stays.
mkdir -p "$data/Tunes"
for tune in build/factory/Tunes/*; do
  [ -f "$tune" ] || continue
  [ -e "$data/Tunes/$(basename "$tune")" ] || cp -n "$tune" "$data/Tunes/"
done

exec ./build/kelmara "$@"
