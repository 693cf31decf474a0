#!/bin/sh
# Seeds of the BMP reader harness: a few of the BMP test files (every
# compression, the OS/2 header, bit fields, a top-down file).
set -e
here=$(dirname "$0")
data="$here/../../tests/data/bmp"
out="$here/bmp_read"
mkdir -p "$out"
for f in im_1.bmp im_4.bmp im_rle8.bmp im_os2_24.bmp rle4.bmp rle8_delta.bmp bf32.bmp bf565.bmp topdown24.bmp gap8.bmp; do
  cp "$data/$f" "$out/$f"
done
