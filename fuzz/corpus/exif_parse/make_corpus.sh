#!/bin/sh
# Makes the seed corpus of the EXIF parser harness: the whole APP1 EXIF
# segments (FF E1, length, "Exif", 0, 0, TIFF structure) of small JPEG
# files tagged by exiftool, and two blocks with camera maker notes built
# here. Needs cjpeg, exiftool and python3.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
def ppm(name, w, h):
    with open(f"{d}/{name}.ppm", "wb") as f:
        f.write(f"P6\n{w} {h}\n255\n".encode())
        f.write(bytes((x * 16 + y * 8 + c * 40) & 255 for y in range(h) for x in range(w) for c in range(3)))
ppm("img", 16, 16)
ppm("thumb", 8, 8)
PY
/usr/bin/cjpeg -quality 80 "$tmp/img.ppm" > "$tmp/img.jpg"
/usr/bin/cjpeg -quality 50 "$tmp/thumb.ppm" > "$tmp/thumb.jpg"

tag() {  # tag <name> <exiftool arguments...>
    name=$1
    shift
    cp "$tmp/img.jpg" "$tmp/$name.jpg"
    /usr/bin/exiftool -q -overwrite_original "$@" "$tmp/$name.jpg"
}
tag le -Make=PxCam -Model=One -Orientation#=6 -DateTimeOriginal='2024:01:02 03:04:05' -ExposureTime=0.01 \
    -FNumber=4 -ISO=100 -GPSLatitude=48.1 -GPSLatitudeRef=N -GPSAltitude=300 -InteropIndex=R98
tag be -ExifByteOrder=MM -Make=PxCam -Model=Two -Software=seed -UserComment='seed comment' \
    -ExposureCompensation=-1 -FocalLength=35 "-ThumbnailImage<=$tmp/thumb.jpg"
tag many -Make=Canon -Model=X -Artist=A -Copyright=C -ImageDescription=D -XResolution=72 -YResolution=72 \
    -ResolutionUnit=inches -ExifVersion=0230 -FlashpixVersion=0100 -ColorSpace=1 -SubSecTime=12 \
    -Flash#=16 -MeteringMode#=5 -WhiteBalance#=0 -SceneCaptureType#=0 -GPSTimeStamp=12:00:00 -GPSDateStamp=2024:01:02

/usr/bin/python3 - "$tmp" "$here" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]

def app1(jpeg):
    i = 2
    while i + 4 <= len(jpeg) and jpeg[i] == 0xFF:
        code, length = jpeg[i + 1], struct.unpack(">H", jpeg[i + 2:i + 4])[0]
        seg = jpeg[i:i + 2 + length]
        if code == 0xE1 and seg[4:10] == b"Exif\0\0":
            return seg
        i += 2 + length
    raise SystemExit("no EXIF segment")

for name in ("le", "be", "many"):
    with open(f"{tmp}/{name}.jpg", "rb") as f:
        seg = app1(f.read())
    with open(f"{out}/{name}.exif", "wb") as f:
        f.write(seg)

# Blocks with maker notes: IFD0 {Make, ExifOffset}, EXIF {MakerNote}, then the note.
def block(make, note_for):
    e = "<"
    def ifd(entries, next_off=0):
        b = struct.pack(e + "H", len(entries))
        for tag, typ, count, value in entries:
            b += struct.pack(e + "HHI", tag, typ, count) + value
        return b + struct.pack(e + "I", next_off)
    mk = make.encode() + b"\0"
    ifd0_len = 2 + 2 * 12 + 4
    make_off = 8 + ifd0_len
    exif_off = make_off + len(mk) + (len(mk) & 1)
    note_off = exif_off + 2 + 12 + 4
    note = note_for(note_off)
    ifd0 = ifd([(271, 2, len(mk), struct.pack(e + "I", make_off)), (34665, 4, 1, struct.pack(e + "I", exif_off))])
    tiff = b"II*\0" + struct.pack(e + "I", 8) + ifd0 + mk + (b"\0" if len(mk) & 1 else b"")
    tiff += ifd([(37500, 7, len(note), struct.pack(e + "I", note_off))]) + note
    payload = b"Exif\0\0" + tiff
    return b"\xFF\xE1" + struct.pack(">H", len(payload) + 2) + payload

def canon(note_off):
    # SHORT array outside the entry (offsets from the TIFF header), a LONG inside.
    values_off = note_off + 2 + 2 * 12 + 4
    d = struct.pack("<H", 2)
    d += struct.pack("<HHII", 1, 3, 4, values_off)
    d += struct.pack("<HHI", 16, 4, 1) + struct.pack("<I", 0x80000001)
    return d + struct.pack("<I", 0) + struct.pack("<4H", 1, 2, 3, 4)

def nikon(note_off):
    # "Nikon" header, its own big-endian TIFF header; offsets from that header.
    d = b"Nikon\0\x02\x10\0\0" + b"MM\0\x2A" + struct.pack(">I", 8)
    d += struct.pack(">H", 2)
    d += struct.pack(">HHI", 2, 3, 2) + struct.pack(">HH", 0, 200)
    d += struct.pack(">HHII", 132, 5, 1, 8 + 2 + 24 + 4)
    return d + struct.pack(">I", 0) + struct.pack(">II", 18, 10)

with open(f"{out}/canon_note.exif", "wb") as f:
    f.write(block("Canon", canon))
with open(f"{out}/nikon_note.exif", "wb") as f:
    f.write(block("NIKON", nikon))
PY
