#!/usr/bin/env python3
"""Makes the BMP fixtures of the DIB reader tests with ImageMagick.

Each fixture is a BMP file (14-byte file header + packed DIB with a
40-byte BITMAPINFOHEADER). The sources are small PPM images written here;
the pixels each fixture must give are those of its source (see the tests for
the 16-bit rules). Run from this directory: ./make_fixtures.py
"""
import struct
import subprocess

CONVERT = "/usr/bin/convert"
W, H = 7, 5  # odd width: every depth has row padding

CUBE = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255),
        (255, 255, 0), (0, 255, 255), (255, 0, 255), (255, 255, 255)]
MANY = CUBE + [(i * 12, 255 - i * 12, (i * 40) % 256) for i in range(1, 13)]


def write_ppm(name, colours, pick):
    data = bytearray()
    for y in range(H):
        for x in range(W):
            data += bytes(colours[pick(x, y) % len(colours)])
    with open(name, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H) + data)


def run(*args):
    subprocess.run([CONVERT, *args], check=True)


def to_info_header(src, dst):
    """Rewrites a BMP with a V4/V5 header as one with a BITMAPINFOHEADER
    followed by the three BI_BITFIELDS masks."""
    d = open(src, "rb").read()
    off = struct.unpack("<I", d[10:14])[0]
    head = bytearray(d[14:54])
    struct.pack_into("<I", head, 0, 40)
    masks = d[54:66]
    pixels = d[off:]
    file_head = struct.pack("<2sIHHI", b"BM", 14 + 40 + 12 + len(pixels), 0, 0, 14 + 40 + 12)
    open(dst, "wb").write(file_head + bytes(head) + masks + pixels)


write_ppm("src_bw.ppm", [(0, 0, 0), (255, 255, 255)], lambda x, y: 1 if (x + 2 * y) % 3 else 0)
write_ppm("src_cube.ppm", CUBE, lambda x, y: x * 3 + y * 5 + x * y)
write_ppm("src_many.ppm", MANY, lambda x, y: x * 3 + y * 5 + x * y)

run("src_bw.ppm", "-type", "Bilevel", "-compress", "None", "bmp3:bw_1bit.bmp")
run("src_cube.ppm", "-type", "Palette", "-compress", "None", "bmp3:cube_4bit.bmp")
run("src_many.ppm", "-type", "Palette", "-compress", "None", "bmp3:many_8bit.bmp")
run("src_many.ppm", "-type", "Palette", "-compress", "RLE", "bmp3:many_rle8.bmp")
run("src_many.ppm", "-type", "TrueColor", "-compress", "None", "bmp3:many_24bit.bmp")
run("src_many.ppm", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel",
    "-define", "bmp3:alpha=true", "bmp3:many_32bit.bmp")
run("src_cube.ppm", "-define", "bmp:subtype=RGB565", "bmp:cube_565.v5.bmp")
run("src_cube.ppm", "-define", "bmp:subtype=RGB555", "bmp:cube_555.v5.bmp")
to_info_header("cube_565.v5.bmp", "cube_565_bitfields.bmp")
to_info_header("cube_555.v5.bmp", "cube_555_bitfields.bmp")
subprocess.run(["rm", "-f", "cube_565.v5.bmp", "cube_555.v5.bmp"], check=True)
