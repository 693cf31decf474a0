#!/usr/bin/env python3
"""Makes fuzz/corpus/metafile/: the WMF fixtures of tests/data/metafile
(placeable, and the plain WMF behind the placeable header) and small EMF
files written record by record from the MS-EMF layouts (shapes, objects,
map modes and a STRETCHDIBITS bitmap).
Run from this directory: ./make_metafile_corpus.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "data", "metafile")
OUT = os.path.join(HERE, "metafile")


def emr(rtype, payload=b""):
    return struct.pack("<II", rtype, 8 + len(payload)) + payload


def emf(records, frame=(0, 0, 1000, 800)):
    body = b"".join(records) + emr(14, struct.pack("<III", 0, 16, 20))
    count = len(records) + 2
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, 88, 0, 0, 99, 79, *frame, 0x464D4520, 0x10000,
                         88 + len(body), count, 4, 0, 0, 0, 0, 1920, 1080, 508, 286)
    return header + body


def shapes_emf():
    rec = [
        emr(17, struct.pack("<I", 8)),                       # SETMAPMODE anisotropic
        emr(9, struct.pack("<ii", 200, 160)),                # SETWINDOWEXTEX
        emr(11, struct.pack("<ii", 100, 80)),                # SETVIEWPORTEXTEX
        emr(38, struct.pack("<IIiiI", 1, 0, 2, 0, 0x0000FF)),  # CREATEPEN
        emr(39, struct.pack("<IIII", 2, 0, 0x00FF00, 0)),    # CREATEBRUSHINDIRECT
        emr(37, struct.pack("<I", 1)), emr(37, struct.pack("<I", 2)),
        emr(43, struct.pack("<4i", 10, 10, 90, 70)),         # RECTANGLE
        emr(33), emr(37, struct.pack("<I", 0x80000004)),     # SAVEDC, stock black brush
        emr(42, struct.pack("<4i", 100, 10, 180, 90)),       # ELLIPSE
        emr(34, struct.pack("<i", -1)),                      # RESTOREDC
        emr(3, struct.pack("<4iI", 0, 0, 0, 0, 3) + struct.pack("<6i", 20, 100, 80, 100, 50, 150)),  # POLYGON
        emr(27, struct.pack("<ii", 0, 155)), emr(54, struct.pack("<ii", 199, 155)),  # MOVETOEX, LINETO
        emr(40, struct.pack("<I", 2)),                       # DELETEOBJECT
    ]
    return emf(rec)


def bitmap_emf():
    w, h = 4, 3
    stride = (w * 3 + 3) & ~3
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 0, 0, 0, 0)
    bits = bytes((x * 60) & 255 for x in range(stride * h))
    fixed = struct.pack("<4i6i4I2I2i", 0, 0, 3, 2, 0, 0, 0, 0, w, h, 80, 40, 80 + 40, len(bits),
                        0, 0x00CC0020, 8, 6)
    return emf([emr(81, fixed + info + bits)])


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in ("shapes.wmf", "bitmap.wmf"):
        data = open(os.path.join(FIXTURES, name), "rb").read()
        open(os.path.join(OUT, name), "wb").write(data)
        open(os.path.join(OUT, "plain_" + name), "wb").write(data[22:])
    open(os.path.join(OUT, "shapes.emf"), "wb").write(shapes_emf())
    open(os.path.join(OUT, "bitmap.emf"), "wb").write(bitmap_emf())


if __name__ == "__main__":
    main()
