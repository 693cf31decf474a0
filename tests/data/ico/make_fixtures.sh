#!/bin/sh
# Makes the icon test files of this folder: ImageMagick icons with several
# sizes (its 256 x 256 frame is a PNG stream) and a palette, and a netpbm
# icon made from a PAM with alpha.
# Run from this folder: sh make_fixtures.sh
set -e
C=/usr/bin/convert
$C -size 64x64 xc:none -fill '#3060c0' -draw 'circle 32,32 32,6' -fill '#f0a020' -draw 'rectangle 8,40 30,58' \
  base.png
$C base.png -define icon:auto-resize=256,32,16 im_multi.ico
$C base.png -resize 16x16 -colors 16 -type Palette -define icon:auto-resize=16 im_palette.ico
$C base.png -resize 24x24 -depth 8 pam:- | /usr/bin/pamtowinicon > pm_icon.ico
rm -f base.png
