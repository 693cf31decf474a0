#!/bin/sh
# Makes the seed corpora of the marker-copier and lossless-transform fuzz
# harnesses: tiny real JPEG files with several samplings, progressive
# coding, restart markers, and EXIF, comment and XMP segments (cjpeg,
# ImageMagick and exiftool over one generated image).
set -e
here="$(dirname "$0")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
/usr/bin/convert -size 40x24 gradient:red-blue -depth 8 "$tmp/in.ppm"
/usr/bin/convert "$tmp/in.ppm" -colorspace Gray -depth 8 "$tmp/in.pgm"
for name in jpeg_copy jpeg_transform; do
  out="$here/$name"
  mkdir -p "$out"
  cjpeg -quality 80 -sample 2x2 -outfile "$out/rgb420.jpg" "$tmp/in.ppm"
  cjpeg -quality 80 -sample 2x1 -restart 1 -outfile "$out/rgb422_restart.jpg" "$tmp/in.ppm"
  cjpeg -quality 70 -outfile "$out/gray.jpg" "$tmp/in.pgm"
  cjpeg -progressive -sample 1x1 -outfile "$out/progressive444.jpg" "$tmp/in.ppm"
  cjpeg -quality 60 -outfile "$out/exif.jpg" "$tmp/in.ppm"
  exiftool -q -overwrite_original -Orientation#=6 -ExifImageWidth=40 -ExifImageHeight=24 -Artist=px6 \
    -Comment="seed comment" -XMP:Title=seed "$out/exif.jpg"
done
