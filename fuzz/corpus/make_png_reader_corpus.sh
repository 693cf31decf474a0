#!/bin/sh
# Makes the seed corpus of the PNG reader's fuzz harness: tiny files of
# several colour types and depths, written by ImageMagick.
set -e
out=$(dirname "$0")/png_reader
mkdir -p "$out"
im=/usr/bin/convert
strip="-strip -define png:exclude-chunks=date,time"
$im -size 9x5 pattern:checkerboard -colorspace gray $strip -define png:bit-depth=1 -define png:color-type=0 "$out/gray1.png"
$im -size 7x6 gradient:black-white -colorspace gray $strip -depth 16 -define png:bit-depth=16 -define png:color-type=0 "$out/gray16.png"
$im -size 8x8 xc:red -fill blue -draw "point 2,2" -fill none -draw "color 5,5 point" $strip -alpha on \
    -channel A -fx "i<4?0:1" +channel PNG8:"$out/palette_trns.png"
$im -size 11x7 gradient:red-blue $strip -interlace PNG PNG24:"$out/rgb_adam7.png"
$im -size 6x5 gradient:green-yellow -alpha set -channel A -evaluate set 50% +channel $strip -depth 16 PNG64:"$out/rgba16.png"
$im -size 5x5 gradient:white-black -colorspace gray -alpha set -channel A -evaluate set 70% +channel $strip \
    -define png:color-type=4 "$out/gray_alpha.png"
