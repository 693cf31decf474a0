#!/bin/sh
# Makes the seed corpora of fuzz/pcd_fuzz.cpp and fuzz/cals_fuzz.cpp (see
# those files for how the first bytes are read). Photo CD seeds come from the
# writer of the reader's tests; CALS seeds from its fixtures. Run from this
# directory: sh make_pcd_cals_corpus.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
mkdir -p "$here/pcd" "$here/cals"
/usr/bin/python3 "$data/pcd/make_pcd.py" "$here/pcd" --corpus
for f in page odd small; do
    { printf '\000'; cat "$data/cals/$f.cal"; } > "$here/cals/$f.bin"
done
# odd.cal is 97 x 33: width byte 12, height byte 32, then its raster.
{ printf '\001\014\040'; tail -c +2049 "$data/cals/odd.cal"; } > "$here/cals/odd_raster.bin"
