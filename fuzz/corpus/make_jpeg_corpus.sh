#!/bin/sh
# Makes the seed corpus of the JPEG reader's fuzz harness: tiny real JPEG
# files (gray, RGB, progressive, arithmetic, CMYK, with APP markers and a
# comment) from one generated image, with cjpeg, ImageMagick and exiftool.
set -e
out="$(dirname "$0")/jpeg_read"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
/usr/bin/convert -size 24x16 gradient:red-blue -depth 8 "$tmp/in.ppm"
/usr/bin/convert "$tmp/in.ppm" -colorspace Gray -depth 8 "$tmp/in.pgm"
cjpeg -quality 75 -outfile "$out/gray.jpg" "$tmp/in.pgm"
cjpeg -quality 90 -sample 2x2 -outfile "$out/rgb420.jpg" "$tmp/in.ppm"
cjpeg -progressive -outfile "$out/progressive.jpg" "$tmp/in.ppm"
cjpeg -arithmetic -restart 1 -outfile "$out/arithmetic.jpg" "$tmp/in.ppm"
/usr/bin/convert "$tmp/in.ppm" -colorspace CMYK -quality 80 "$out/cmyk.jpg"
cjpeg -quality 60 -outfile "$out/markers.jpg" "$tmp/in.ppm"
exiftool -q -overwrite_original -Artist=px6 -Comment="seed comment" -XMP:Title=seed "$out/markers.jpg"
