#!/usr/bin/env bash
# The manuals and what's-new pages: built as PDFs that are the same from one
# build to the next, pages that load nothing from outside, and installed into
# a data folder without touching the user's own files.
#   documents_are_built_and_installed.sh BUILD_TREE SOURCE_TREE GROFF
set -euo pipefail
build=$1
source=$2
groff=$3
docs="$build/documents"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

for entry in manual_en:english manuel_fr:french manual_es:spanish; do
  manual=${entry%%:*}
  language=${entry#*:}
  pdf="$docs/manuals/$manual.pdf"
  [ -f "$pdf" ] || fail "$pdf missing"
  [ "$(head -c 5 "$pdf")" = "%PDF-" ] || fail "$pdf is no PDF"
  pages=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$pdf" || true)
  [ "$pages" -ge 3 ] || fail "$pdf has $pages pages"
  # Typeset again: the same bytes.
  cmake -DGROFF="$groff" -DSOURCE="$source/data/manuals/$manual.ms" -DOUTPUT="$work/$manual.pdf" \
        -DMACROS="$source/data/manuals" -DPICTURES="$build/manual_pictures" -DLANGUAGE="$language" \
        -P "$source/data/TypesetManual.cmake"
  cmp "$pdf" "$work/$manual.pdf" || fail "$manual differs from one build to the next"
done

for page in evolutions_en evolutions_fr; do
  html="$docs/local/$page.html"
  [ -f "$html" ] || fail "$html missing"
  grep -qi '<meta charset="utf-8">' "$html" || fail "$page declares no UTF-8"
  ! grep -qi '<script' "$html" || fail "$page has a script"
  ! grep -qiE '(src|href)="(https?:)?//' "$html" || fail "$page loads from outside"
  ! grep -qiE 'url\(|@import|<link' "$html" || fail "$page styles from elsewhere"
  iconv -f UTF-8 -t UTF-8 "$html" >/dev/null || fail "$page is not UTF-8"
done

# An empty folder gets the five documents.
data="$work/data"
"$source/scripts/install-data.sh" "$data" "$build"
for f in manuals/manual_en.pdf manuals/manuel_fr.pdf manuals/manual_es.pdf local/evolutions_en.html local/evolutions_fr.html; do
  cmp "$data/$f" "$docs/$f" || fail "$f not installed"
done

# Older copies are replaced; the user's own file in manuals/ stays.
echo "old" > "$data/manuals/manual_en.pdf"
echo "old" > "$data/local/evolutions_fr.html"
echo "mine" > "$data/manuals/my_notes.txt"
echo "keep" > "$data/local/kel_prefs.xml"
"$source/scripts/install-data.sh" "$data" "$build"
cmp "$data/manuals/manual_en.pdf" "$docs/manuals/manual_en.pdf" || fail "old manual kept"
cmp "$data/local/evolutions_fr.html" "$docs/local/evolutions_fr.html" || fail "old page kept"
[ "$(cat "$data/manuals/my_notes.txt")" = "mine" ] || fail "user's file touched"
[ "$(cat "$data/local/kel_prefs.xml")" = "keep" ] || fail "preferences touched"
[ -z "$(find "$data" -name '.*.??????' -print -quit)" ] || fail "a temporary file was left"
echo ok
