#!/bin/sh
# Makes the PNG fixtures: tiny files of several colour types, depths and
# chunks written by ImageMagick (an encoder other than ours). The tests
# read them against ImageMagick's own decode; the PNG reader's fuzz
# harness uses the same files as its seed corpus.
set -e
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/../../../fuzz/corpus/png_reader
mkdir -p "$corpus"
im=/usr/bin/convert
strip="-strip -define png:exclude-chunks=date,time"
cd "$here"
$im -size 9x5 pattern:checkerboard -colorspace gray $strip -define png:bit-depth=1 -define png:color-type=0 gray1.png
$im -size 7x6 gradient:black-white -colorspace gray $strip -depth 16 -define png:bit-depth=16 \
    -define png:color-type=0 gray16.png
$im -size 8x8 xc:red -fill blue -draw "point 2,2" $strip -alpha on -channel A -fx "i<4?0:1" +channel \
    PNG8:palette_trns.png
$im -size 11x7 gradient:red-blue $strip -interlace PNG PNG24:rgb_adam7.png
$im -size 6x5 gradient:green-yellow -alpha set -channel A -evaluate set 50% +channel $strip -depth 16 \
    PNG64:rgba16.png
$im -size 5x5 gradient:white-black -colorspace gray -alpha set -channel A -evaluate set 70% +channel $strip \
    -define png:color-type=4 gray_alpha.png
# With the colour chunks ImageMagick writes by default (gAMA, cHRM) and a bKGD.
$im -size 6x4 gradient:orange-navy -define png:exclude-chunks=date,time -background "#102030" PNG24:rgb_gama_bkgd.png
cp gray1.png gray16.png palette_trns.png rgb_adam7.png rgba16.png gray_alpha.png rgb_gama_bkgd.png "$corpus/"
