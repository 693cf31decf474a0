#!/bin/sh
# Makes the seed corpus of the TIFF reader harness (fuzz/corpus/tiff_reader/)
# with ImageMagick and libtiff-tools: strips, tiles, LZW, palette, 16-bit,
# bilevel G4, planar and a multi-page file, each a few hundred bytes.
set -e
out=$(dirname "$0")/tiff_reader
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/convert -size 12x9 gradient:red-blue -depth 8 "$tmp/rgb.ppm"
/usr/bin/convert -size 12x9 gradient: -depth 8 "$tmp/gray.pgm"
mkdir -p "$out"
/usr/bin/convert "$tmp/gray.pgm" -compress none "$tmp/g.tif"
tiffcp -c none -r 3 "$tmp/g.tif" "$out/gray_strips.tif"
/usr/bin/convert "$tmp/rgb.ppm" -compress lzw "$out/rgb_lzw.tif"
/usr/bin/convert "$tmp/rgb.ppm" "$tmp/r.tif"
tiffcp -c zip -t -w 16 -l 16 "$tmp/r.tif" "$out/rgb_tiles.tif"
tiffcp -p separate -r 4 "$tmp/r.tif" "$out/rgb_planar.tif"
/usr/bin/convert "$tmp/rgb.ppm" -colors 8 -type palette "$out/palette.tif"
/usr/bin/convert "$tmp/rgb.ppm" -depth 16 "$out/rgb16.tif"
/usr/bin/convert "$tmp/gray.pgm" -threshold 50% -compress group4 "$out/bilevel_g4.tif"
/usr/bin/convert "$tmp/gray.pgm" "$tmp/rgb.ppm" -compress rle "$out/two_pages.tif"
