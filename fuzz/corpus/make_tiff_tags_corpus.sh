#!/bin/sh
# Makes the seed corpus of the TIFF tag harness (fuzz/corpus/tiff_tags/)
# with ImageMagick, libtiff-tools, exiftool and geotiff-bin: text tags, ink
# tags of a CMYK file, alpha extra samples, IPTC/XMP/EXIF blocks and GeoTIFF
# keys, each file a few hundred bytes.
set -e
out=$(dirname "$0")/tiff_tags
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
/usr/bin/convert -size 8x6 gradient:red-blue -depth 8 -compress none "$out/rgb_texts.tif"
tiffset -s 305 "seed software" "$out/rgb_texts.tif"
tiffset -s 274 6 "$out/rgb_texts.tif"
/usr/bin/convert -size 8x6 gradient:red-blue -depth 8 -colorspace cmyk -compress none "$out/cmyk.tif"
tiffset -s 333 "Cyan" "$out/cmyk.tif"
/usr/bin/convert -size 8x6 gradient:red-blue -alpha set -depth 8 -compress lzw "$out/rgba.tif"
/usr/bin/convert -size 8x6 gradient: -depth 8 -compress none "$out/meta.tif"
exiftool -q -overwrite_original -ObjectName=Seed -XMP-dc:Title=Seed -ExposureTime=0.01 "$out/meta.tif"
cat > "$tmp/geo.txt" <<'META'
Geotiff_Information:
   Version: 1
   Key_Revision: 1.0
   Tagged_Information:
      ModelTiepointTag (2,3):
         0                0                0
         440720           3751320          0
      ModelPixelScaleTag (1,3):
         60               30               0
      End_Of_Tags.
   Keyed_Information:
      GTModelTypeGeoKey (Short,1): ModelTypeProjected
      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea
      ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_11N
      PCSCitationGeoKey (Ascii,25): "UTM Zone 11 N with NAD27"
      End_Of_Keys.
   End_Of_Geotiff.
META
/usr/bin/convert -size 8x6 gradient: -depth 8 -compress none "$tmp/g.tif"
geotifcp -g "$tmp/geo.txt" "$tmp/g.tif" "$out/geo.tif" >/dev/null
