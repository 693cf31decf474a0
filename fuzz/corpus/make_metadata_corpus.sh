#!/bin/sh
# Makes the seed corpora of the Photoshop-resource and IPTC harnesses
# (fuzz/corpus/photoshop_resources/, fuzz/corpus/iptc_parse/) with
# ImageMagick and exiftool: the resource blocks exiftool writes into JPEG
# APP13 segments, a small PSD file, and the IIM datasets of resource 1028.
set -e
dir=$(dirname "$0")
res="$dir/photoshop_resources"
iptc="$dir/iptc_parse"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$res" "$iptc"
/usr/bin/convert -size 4x4 xc:red "$tmp/a.jpg"
cp "$tmp/a.jpg" "$tmp/b.jpg"
exiftool -q -q -overwrite_original -Keywords=one -Keywords=two -City=Paris \
  "-Caption-Abstract=A caption" -By-line=me "$tmp/a.jpg"
exiftool -q -q -overwrite_original -ObjectName=T -CopyrightNotice=c \
  -Photoshop:XResolution=300 -Photoshop:YResolution=300 "$tmp/b.jpg"
/usr/bin/convert -size 2x2 xc:blue "$tmp/c.psd"
exiftool -q -q -overwrite_original -Keywords=psd "$tmp/c.psd"
cp "$tmp/c.psd" "$res/small.psd"
/usr/bin/python3 - "$tmp" "$res" "$iptc" <<'PY'
import struct, sys
tmp, res, iptc = sys.argv[1:]

def app13_block(path):
    d = open(path, 'rb').read()
    i = d.find(b'Photoshop 3.0\0')
    n = (d[i - 2] << 8) | d[i - 1]
    return d[i + 14:i - 2 + n]

def resource(block, wanted):
    p = 0
    while p + 12 <= len(block) and block[p:p + 4] == b'8BIM':
        rid = struct.unpack('>H', block[p + 4:p + 6])[0]
        nl = block[p + 6]
        q = p + 6 + ((1 + nl + 1) & ~1)
        size = struct.unpack('>I', block[q:q + 4])[0]
        if rid == wanted:
            return block[q + 4:q + 4 + size]
        p = q + 4 + size + (size & 1)
    return b''

for name in ('a', 'b'):
    block = app13_block(f'{tmp}/{name}.jpg')
    open(f'{res}/{name}.8bim', 'wb').write(block)
    open(f'{iptc}/{name}.iim', 'wb').write(resource(block, 1028))
PY
