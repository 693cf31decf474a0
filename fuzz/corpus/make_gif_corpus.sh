#!/bin/sh
# Seeds of the GIF harness: the still, interlaced, small-table, transparent,
# animated and local-table GIF test files.
set -e
here=$(dirname "$0")
data="$here/../../tests/data/gif"
out="$here/gif"
mkdir -p "$out"
for f in still8_interlaced.gif tall_interlaced.gif still_colors2.gif still_colors16.gif transparent.gif anim.gif \
  local_tables.gif; do
  cp "$data/$f" "$out/$f"
done
