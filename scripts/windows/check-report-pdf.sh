#!/usr/bin/env bash
# Checks a service report PDF made by the Windows corvex-cli.exe as a reader would find it: at
# least one font, every font embedded (pdffonts), and each TEXT in its text (pdftotext), so
# that no letter is a box on another PC.
#   scripts/windows/check-report-pdf.sh FILE.pdf TEXT...
set -euo pipefail
pdf="$1"; shift
[ -s "$pdf" ] || { echo "check-report-pdf: $pdf is missing or empty" >&2; exit 1; }
fonts=$(pdffonts "$pdf" | tail -n +3)
[ -n "$fonts" ] || { echo "check-report-pdf: $pdf has no font: its text would not show" >&2; exit 1; }
# The columns from the end: emb sub uni object generation.
not_embedded=$(awk '$(NF-4) != "yes"' <<<"$fonts")
[ -z "$not_embedded" ] || { echo "check-report-pdf: fonts not embedded in $pdf:" >&2; echo "$not_embedded" >&2; exit 1; }
text=$(pdftotext -enc UTF-8 "$pdf" - | tr -s ' \n' '  ')
for want in "$@"; do
  [[ "$text" == *"$want"* ]] || { echo "check-report-pdf: '$want' is not in the text of $pdf" >&2; exit 1; }
done
echo "check-report-pdf: $(wc -l <<<"$fonts") embedded font(s): $(awk '{print $1}' <<<"$fonts" | tr '\n' ' ')"
