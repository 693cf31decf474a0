#!/bin/sh
# Makes the PSD test files of this folder with ImageMagick (and exiftool for
# the thumbnail resource) from one 13 x 7 picture written here as a PPM.
# Run from this folder: sh make_fixtures.sh
set -e
C=/usr/bin/convert
/usr/bin/python3 - <<'PY'
w, h = 13, 7
data = bytearray()
for y in range(h):
    for x in range(w):
        data += bytes(((x * 19 + y * 7) % 256, (y * 41 + x * 3) % 256, (x * x * 5 + y * 29) % 256))
open('base.ppm', 'wb').write(b'P6 %d %d 255\n' % (w, h) + data)
PY
$C base.ppm -depth 8 -compress None rgb_raw.psd
$C base.ppm -depth 8 -compress RLE rgb_rle.psd
$C base.ppm -depth 8 -alpha set -channel A -fx 'i/w' -compress RLE rgba.psd
$C base.ppm -depth 8 -colorspace Gray -compress RLE gray.psd
$C base.ppm -depth 8 -colors 16 -type Palette -compress RLE indexed.psd
$C base.ppm -monochrome -type Bilevel -depth 1 -compress RLE bitmap.psd
$C base.ppm -monochrome -type Bilevel -depth 1 -compress None bitmap_raw.psd
$C base.ppm -depth 8 -colorspace CMYK -compress RLE cmyk.psd
$C base.ppm -depth 16 -compress None rgb16.psd
$C base.ppm -depth 16 -colorspace Gray -compress None gray16.psd
$C base.ppm -depth 16 -colorspace CMYK -compress None cmyk16.psd
$C base.ppm -depth 8 -density 300 -units PixelsPerInch -compress None res300.psd
$C base.ppm -depth 8 -quality 90 thumb.jpg
cp rgb_raw.psd thumb.psd
exiftool -q -overwrite_original '-PhotoshopThumbnail<=thumb.jpg' thumb.psd
rm -f base.ppm
