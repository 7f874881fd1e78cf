#!/usr/bin/env bash
# Gives a data folder what the build made for it:
#   scripts/install-data.sh DATA_FOLDER [BUILD_TREE]
# The factory library, pictures and tunes go only where nothing of that name
# is there yet, so a user's own files are never replaced. The program's own
# documents (the manuals and the what's-new pages) are replaced at every run,
# each through a temporary file renamed over the old copy; nothing else in
# manuals/ or local/ is touched.
set -euo pipefail

data="${1:?usage: install-data.sh DATA_FOLDER [BUILD_TREE]}"
build="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
mkdir -p "$data"

# Only a folder without any instrument library gets the factory one.
if [ -f "$build/factory/KelmaraFactory.KML" ] &&
   [ -z "$(find -L "$data" -maxdepth 1 -type f -iname '*.kml' -print -quit)" ] &&
   [ -z "$(find -L "$data" -type f \( -iname '*.cht' -o -iname '*.dro' \) -print -quit)" ]; then
  cp -n "$build/factory/KelmaraFactory.KML" "$data/"
fi

# The instruments' pictures and the factory tunes: only the missing ones. The
# test comes first as newer cp -n fails when it skips a file.
copy_missing() {
  local from="$1" to="$2" file
  mkdir -p "$to"
  for file in "$from"/*; do
    [ -f "$file" ] || continue
    [ -e "$to/$(basename "$file")" ] || cp -n "$file" "$to/"
  done
}
copy_missing "$build/factory/bagpipe_img" "$data/bagpipe_img"
copy_missing "$build/factory/Tunes" "$data/Tunes"

# The program's documents, always the build's own.
install_document() {
  local from="$1" to="$2"
  [ -f "$from" ] || return 0
  mkdir -p "$(dirname "$to")"
  local part
  part="$(mktemp "$(dirname "$to")/.$(basename "$to").XXXXXX")"
  cp "$from" "$part"
  chmod 644 "$part"
  mv -f "$part" "$to"
}
for manual in manual_en.pdf manuel_fr.pdf manual_es.pdf; do
  install_document "$build/documents/manuals/$manual" "$data/manuals/$manual"
done
for page in evolutions_en.html evolutions_fr.html; do
  install_document "$build/documents/local/$page" "$data/local/$page"
done
