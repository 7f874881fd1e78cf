#!/usr/bin/env bash
# Each built manual: a contents list, a section with a picture for every page
# and overlay, the pictures in the PDF, and every caption it quotes (.CAP) a
# text the program shows in that language: the translation of a key the
# program uses, or a text the program writes as it is.
#   manuals_teach_every_page.sh BUILD_TREE SOURCE_TREE
set -euo pipefail
export LC_ALL=C
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

views="home harmony effects playrec hardware finetuning midi preferences keyboard
       welcome chanterinit quickstart whatsnew instruments saveas secondvoice vibrato midichanter midiconsole"

# The keys the program's code names, and its texts written as they are.
grep -rhoE '"_[A-Za-z0-9_/]+"' "$source/src/ui" "$source/src/widgets" | tr -d '"' | sort -u > "$work/keys"
grep -rhoE '"[^"_][^"]*"' "$source/src/ui" "$source/src/widgets" | sed 's/^"//; s/"$//' | sort -u > "$work/literals"

# Prints the captions of a manual's source that the program never shows in
# that language's dictionary.
unknown_captions() {
  local manual=$1 dictionary=$2
  perl -CSD -ne 'print "$1\t$2\n" while /<MOT label="([^"]*)" translation="([^"]*)"/g' "$dictionary" |
    perl -CSD -pe 's/&quot;/"/g; s/&apos;/\x27/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/&/g' > "$work/dictionary"
  awk -F'\t' 'NR == FNR { used[$0] = 1; next } ($1 in used) { print $2 }' "$work/keys" "$work/dictionary" |
    cat - "$work/literals" | sort -u > "$work/shown"
  sed -n 's/^\.CAP "\([^"]*\)".*/\1/p' "$manual" | sort -u | comm -23 - "$work/shown"
}

# The check itself catches a caption the program does not have.
printf '.CAP "SOUND CARD"\n.CAP "LEARN COUNTDOWN" ,\n' > "$work/made_up.ms"
[ "$(unknown_captions "$work/made_up.ms" "$source/resources/dictionaries/english.xml")" = "LEARN COUNTDOWN" ] ||
  fail "a made-up caption goes unseen"

for entry in manual_en:english manuel_fr:french manual_es:spanish; do
  manual=${entry%%:*}
  language=${entry#*:}
  ms="$source/data/manuals/$manual.ms"
  pdf="$build/documents/manuals/$manual.pdf"
  [ -f "$pdf" ] || fail "$pdf missing"

  # The contents list comes before the first section.
  first_contents=$(grep -n '^\.CONTENTS ' "$ms" | head -1 | cut -d: -f1)
  first_section=$(grep -n '^\.SECTION ' "$ms" | head -1 | cut -d: -f1)
  [ -n "$first_contents" ] && [ -n "$first_section" ] && [ "$first_contents" -lt "$first_section" ] ||
    fail "$manual has no contents list before its sections"

  # Each view's picture once, right under a section of its own.
  for view in $views; do
    [ "$(grep -c "^\.PIC $view\$" "$ms")" -eq 1 ] || fail "$manual shows $view not exactly once"
    above=$(grep -B1 "^\.PIC $view\$" "$ms" | head -1)
    [[ "$above" == .SECTION* ]] || fail "$manual: the picture of $view opens no section"
    [ -f "$build/manual_pictures/$view-$language.pdf" ] || fail "no picture of $view in $language"
  done

  # The built PDF holds every picture, and more pages than sections allow on one.
  images=$(grep -a -c '/Subtype /Image' "$pdf" || true)
  [ "$images" -ge "$(echo $views | wc -w)" ] || fail "$manual.pdf holds $images pictures"
  pages=$(grep -a -c -E '/Type ?/Page([^s]|$)' "$pdf" || true)
  [ "$pages" -ge 10 ] || fail "$manual.pdf has $pages pages"

  unknown=$(unknown_captions "$ms" "$source/resources/dictionaries/$language.xml")
  [ -z "$unknown" ] || fail "$manual quotes captions the program does not show: $(echo "$unknown" | paste -sd '|')"
  [ "$(grep -c '^\.CAP ' "$ms")" -ge 40 ] || fail "$manual quotes too few of the program's captions"
done
echo ok
