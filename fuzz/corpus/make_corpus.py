#!/usr/bin/env python3
"""Makes the seed corpora of the harnesses in fuzz/.

dib/: the packed DIBs of the BMP fixtures in tests/data/dib (the 14-byte
file header removed), plus small hand-made DIBs for what those lack: RLE4,
top-down rows, 1-bit with a short table, 32-bit bit fields, and an OS/2
(BITMAPCOREHEADER) header, which the readers refuse.
cpxio/: short operation sequences for the memory sources and destinations
(see fuzz/cpxio_fuzz.cpp for how the bytes are read).
Run from this directory: ./make_corpus.py
"""
import glob
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "data", "dib")


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def info_header(width, height, bits, compression, clr_used, image_bytes):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression,
                       image_bytes, 0, 0, clr_used, 0)


def quads(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)


def dib_corpus():
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.bmp"))):
        data = open(path, "rb").read()
        write("dib", os.path.basename(path)[:-4] + ".dib", data[14:])
    pal = quads([(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)])
    # 5 x 3 RLE4: a run, an absolute run of 3 nibbles, a delta, end of line,
    # end of bitmap.
    rle4 = bytes([5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 2, 1, 1, 2, 0x33, 0, 1])
    write("dib", "rle4.dib", info_header(5, 3, 4, 2, 4, len(rle4)) + pal + rle4)
    # 3 x 2 top-down 24 bits (rows of 9 bytes padded to 12).
    rows = bytes(range(1, 10)) + b"\0\0\0" + bytes(range(10, 19)) + b"\0\0\0"
    write("dib", "topdown_24bit.dib", info_header(3, -2, 24, 0, 0, len(rows)) + rows)
    # 9 x 2 1-bit with biClrUsed 0 (a table of 2 entries).
    rows = bytes([0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0])
    write("dib", "onebit_default_table.dib", info_header(9, 2, 1, 0, 0, len(rows)) + pal[:8] + rows)
    # 2 x 2 32-bit bit fields.
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    rows = bytes(range(16))
    write("dib", "bitfields_32bit.dib", info_header(2, 2, 32, 3, 0, len(rows)) + masks + rows)
    # 4 x 1 8-bit RLE8 with a top-down height (which run-length data cannot have).
    rle8 = bytes([4, 1, 0, 1])
    write("dib", "rle8_topdown.dib", info_header(4, -1, 8, 1, 4, len(rle8)) + pal + rle8)
    # OS/2 header: 12 bytes, 16-bit sizes, 3-byte table entries.
    core = struct.pack("<IHHHH", 12, 2, 2, 1, 8) + b"\0\0\0\xff\xff\xff" + bytes([0, 1, 0, 0, 1, 0, 0, 0])
    write("dib", "os2_8bit.dib", core)


def cpxio_corpus():
    # setup, source length (2), source bytes, capacity (2), then operations:
    # a selector byte (bit 0: on the source) and the operation's bytes.
    src = bytes(range(32))
    head = lambda setup, cap: bytes([setup]) + struct.pack("<H", len(src)) + src + struct.pack("<H", cap)
    read_write = bytes([1, 0, 16,      # source: read 16
                        0, 5, 2, 4, 0, # destination: write 2 x 4 bytes
                        0, 6, 1, 8, 0,
                        0, 2, 0, 0, 0, 0, 0,  # seek to 0 from the start
                        0, 0, 12,      # read 12
                        0, 4])          # size, position, end
    write("cpxio", "fixed_read_write", head(0, 64) + read_write + b"\x55" * 12)
    write("cpxio", "growing_read_write", head(1, 0) + read_write + b"\x55" * 12)
    copy = bytes([0, 9, 200,           # destination: copy the rest of the source
                  1, 8,                # source: rewind
                  0, 10, 40,           # destination to source: 40 bytes (refused)
                  1, 3, 0xF0, 2,       # source: seek -16 from the end
                  1, 1, 250, 0, 1])     # source: read exactly 256
    write("cpxio", "fixed_copy", head(2, 16) + copy)
    write("cpxio", "growing_append_copy", head(3, 0) + copy)
    seeks = bytes([0, 2, 0xFF, 0xFF, 0xFF, 0x7F, 0,  # far seeks from the start
                   0, 3, 0x80, 1, 0, 3, 5, 3,        # from the position, a bad origin
                   0, 7, 1, 2,                       # an overflowing write
                   0, 5, 8, 0xFF, 0x0F])             # a large write
    write("cpxio", "seeks", head(1, 0) + seeks)


if __name__ == "__main__":
    dib_corpus()
    cpxio_corpus()
