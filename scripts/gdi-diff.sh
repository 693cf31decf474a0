#!/bin/sh
# Runs the GDI cases (tests/gdi_diff/gdi_cases.cpp) against the stand-in and
# against Wine's gdi32 and compares them case by case. Differences listed in
# tests/gdi_diff/known_differences.txt are shown with their reason; any
# other difference fails. Needs a Wine prefix (WINEPREFIX) ready to run.
#   sh scripts/gdi-diff.sh LINUX-PROGRAM WINDOWS-PROGRAM
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
linux=$1
windows=$2
known="$here/tests/gdi_diff/known_differences.txt"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/px6-gdi-diff.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

"$linux" > "$tmp/standin"
(cd "$(dirname "$windows")" && timeout 120 wine "./$(basename "$windows")") | tr -d '\r' > "$tmp/wine"

awk -v known="$known" '
  BEGIN {
    FS = "|"
    while ((getline line < known) > 0) {
      if (line ~ /^#/ || line == "") continue
      split(line, f, "|")
      reason[f[1]] = f[2]
    }
    FS = ": "
  }
  FNR == NR { a[$1] = substr($0, length($1) + 3); order[++n] = $1; next }
  { b[$1] = substr($0, length($1) + 3); if (!($1 in a)) { print "only under Wine: " $1; bad++ } }
  END {
    for (i = 1; i <= n; ++i) {
      c = order[i]
      if (!(c in b)) { print "only in the stand-in: " c; bad++; continue }
      if (a[c] == b[c]) {
        same++
        if (c in reason) print "now agrees (drop it from the known list): " c
        continue
      }
      if (c in reason) { print "known difference: " c " -- " reason[c]; knownCount++; continue }
      print "DIFFERS: " c
      print "  stand-in: " a[c]
      print "  wine:     " b[c]
      bad++
    }
    printf "gdi diff: %d cases agree, %d known differences, %d unexplained\n", same, knownCount, bad
    exit bad ? 1 : 0
  }' "$tmp/standin" "$tmp/wine"
