#!/bin/sh
# Seeds of the PSD and icon harnesses: a few of the PSD test files (raw and
# PackBits, every mode, 16 bits, a thumbnail) and the icon test files (DIB,
# palette and PNG frames).
set -e
here=$(dirname "$0")
mkdir -p "$here/psd" "$here/ico"
for f in rgb_rle.psd rgb_raw.psd gray.psd indexed.psd bitmap.psd cmyk.psd gray16.psd thumb.psd res300.psd; do
  cp "$here/../../tests/data/psd/$f" "$here/psd/$f"
done
for f in im_palette.ico pm_icon.ico im_multi.ico; do
  cp "$here/../../tests/data/ico/$f" "$here/ico/$f"
done
