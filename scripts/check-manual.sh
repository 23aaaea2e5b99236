#!/usr/bin/env bash
# Checks the built manual: every chapter title of the Markdown ("# " lines) is in the PDF's
# text and every image the chapters show is embedded.
# Usage: scripts/check-manual.sh <Corvane_Manual.pdf> <docs/manual folder>
set -euo pipefail
pdf=$1
folder=$2
for tool in pdftotext pdfimages; do
  command -v "$tool" >/dev/null || { echo "check-manual.sh: needs $tool (poppler-utils)" >&2; exit 2; }
done
[[ -s "$pdf" ]] || { echo "check-manual.sh: $pdf is missing or empty" >&2; exit 1; }

# The PDF's fonts join "fi" and "fl" into one glyph each.
text=$(pdftotext -layout "$pdf" - | sed 's/ﬁ/fi/g; s/ﬂ/fl/g' | tr -s ' ')
status=0
while IFS= read -r title; do
  if ! grep -qF -- "$title" <<<"$text"; then
    echo "check-manual.sh: chapter \"$title\" is not in $pdf" >&2
    status=1
  fi
done < <(sed -n 's/^# //p' "$folder"/[0-9][0-9]-*.md)

wanted=$(grep -ho '!\[[^]]*\]([^)]*)' "$folder"/[0-9][0-9]-*.md | sed 's/.*(\(.*\))/\1/' | sort -u | wc -l)
# pdfimages -list: two header lines, then one line per embedded image (a soft mask counts
# as an image of its own).
embedded=$(pdfimages -list "$pdf" | tail -n +3 | awk '$3 == "image"' | wc -l)
if ((embedded < wanted)); then
  echo "check-manual.sh: $embedded images embedded, the chapters show $wanted" >&2
  status=1
fi
echo "check-manual.sh: $(grep -c '^# ' "$folder"/[0-9][0-9]-*.md | awk -F: '{s+=$2} END {print s}') chapters, $embedded images"
exit $status
