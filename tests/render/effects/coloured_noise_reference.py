#!/usr/bin/python3
"""HSV colouring of noise planes, worked with numpy from the formulas.

Usage: coloured_noise_reference.py JOBS OUT
JOBS holds one job after another: the colour as 4 bytes (0x00BBGGRR, little
endian), the sample count n as 4 bytes, then n noise samples. OUT receives
for every job 3 n bytes: trunc of red, green and blue of HSV(h, s, sample),
h and s the hue and saturation of the colour.
"""
import struct
import sys

import numpy as np


def hue_saturation(r, g, b):
    hi, lo = max(r, g, b), min(r, g, b)
    if hi == 0:
        return 0.0, 0.0
    s = (hi - lo) / hi
    if hi == lo:
        return 0.0, s
    d = hi - lo
    if r == hi:
        h = (g - b) / d
    elif g == hi:
        h = (b - r) / d + 2.0
    else:
        h = (r - g) / d + 4.0
    h *= 60.0
    if h < 0:
        h += 360.0
    return h, s


def colour(h, s, v):
    if s == 0:
        return np.stack([v, v, v], axis=1)
    h60 = h / 60.0
    i = int(np.floor(h60))
    f = h60 - i
    p = (1.0 - s) * v
    q = (1.0 - s * f) * v
    t = (1.0 - s * (1.0 - f)) * v
    rows = {0: (v, t, p), 1: (q, v, p), 2: (p, v, t), 3: (p, q, v), 4: (t, p, v)}.get(i, (v, p, q))
    return np.stack(rows, axis=1)


def main():
    data = open(sys.argv[1], 'rb').read()
    out = bytearray()
    pos = 0
    while pos < len(data):
        word, n = struct.unpack_from('<II', data, pos)
        pos += 8
        v = np.frombuffer(data, dtype=np.uint8, count=n, offset=pos).astype(np.float64)
        pos += n
        h, s = hue_saturation(float(word & 255), float((word >> 8) & 255), float((word >> 16) & 255))
        rgb = np.clip(np.trunc(colour(h, s, v)), 0, 255).astype(np.uint8)
        out += rgb.tobytes()
    open(sys.argv[2], 'wb').write(bytes(out))


if __name__ == '__main__':
    main()
