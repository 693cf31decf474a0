#!/bin/sh
# Makes the seed corpora of fuzz/pcx_fuzz.cpp, tga_fuzz.cpp, wbmp_fuzz.cpp
# and pnm_fuzz.cpp: small files of each kind made by ImageMagick and
# netpbm. Run from this directory: sh make_raster_corpus.sh
set -e
CONVERT=/usr/bin/convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
$CONVERT -size 17x9 gradient:red-blue -depth 8 "$tmp/pic.ppm"
$CONVERT "$tmp/pic.ppm" -colors 12 -depth 8 "$tmp/few.ppm"
$CONVERT -size 17x9 gradient:white-black -depth 8 "$tmp/gray.pgm"
$CONVERT -size 17x9 xc:white -fill black -draw 'rectangle 3,2 11,6' "$tmp/mono.pbm"
mkdir -p pcx tga wbmp pnm

ppmtopcx "$tmp/mono.pbm" > pcx/mono.pcx 2>/dev/null
ppmtopcx "$tmp/few.ppm" > pcx/planes4.pcx 2>/dev/null
ppmtopcx -packed "$tmp/few.ppm" > pcx/packed4.pcx 2>/dev/null
ppmtopcx -8bit "$tmp/pic.ppm" > pcx/rgb8.pcx 2>/dev/null
ppmtopcx -24bit "$tmp/pic.ppm" > pcx/rgb24.pcx 2>/dev/null

$CONVERT "$tmp/pic.ppm" -compress None tga/type2.tga
$CONVERT "$tmp/pic.ppm" -compress RLE tga/type10.tga
$CONVERT "$tmp/pic.ppm" -compress RLE -type Palette tga/type9.tga
$CONVERT "$tmp/gray.pgm" -compress RLE tga/type11.tga
$CONVERT "$tmp/pic.ppm" -alpha set -channel A -fx 'i/17' -compress None tga/alpha32.tga
ppmtotga -cmap "$tmp/few.ppm" > tga/cmap.tga 2>/dev/null

pbmtowbmp "$tmp/mono.pbm" > wbmp/mono.wbmp

cp "$tmp/mono.pbm" pnm/raw.pbm
pnmtoplainpnm "$tmp/mono.pbm" > pnm/plain.pbm
cp "$tmp/gray.pgm" pnm/raw.pgm
pnmtoplainpnm "$tmp/gray.pgm" > pnm/plain.pgm
cp "$tmp/pic.ppm" pnm/raw.ppm
pnmtoplainpnm "$tmp/pic.ppm" > pnm/plain.ppm
pamdepth 65535 "$tmp/pic.ppm" > pnm/wide.ppm
pamdepth 15 "$tmp/gray.pgm" > pnm/max15.pgm
