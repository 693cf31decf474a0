#!/usr/bin/env python3
"""Writes the seed corpus (fuzz/corpus/dib_overlay/) of the DIB-on-DIB overlay fuzzer: small pairs of
DIB headers of the depth pairs the overlay takes, at a few placements."""
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "dib_overlay")
os.makedirs(out, exist_ok=True)


def header(width, height, bits, compression=0, clr_used=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, clr_used, 0)


pairs = [(24, 8, 0, 0), (32, 32, 1, 0), (24, 16, 0, 3), (32, 1, 0, 0), (8, 4, 0, 0), (8, 8, 0, 0), (1, 1, 0, 0),
         (24, 4, 0, 0), (32, 16, 0, 0)]
for i, (bottom_bits, top_bits, flags, top_compression) in enumerate(pairs):
    data = struct.pack("<bbBB", -2 + i % 3, 1 - i % 2, flags, 128)
    data += header(13, 7, bottom_bits) + header(6, 5, top_bits, top_compression)
    data += bytes((j * 37 + i) & 0xFF for j in range(200))
    with open(os.path.join(out, "pair_%d_%d_%d.bin" % (i, bottom_bits, top_bits)), "wb") as f:
        f.write(data)
