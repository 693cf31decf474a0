#!/usr/bin/python3
"""Reference gradient fills, worked out with numpy over whole images.

Usage: gradient_reference.py --batch LIST. Each line of LIST is one job:
  linear W H BPP X1 Y1 X2 Y2 MODE EXPONENT FLAGS STOPS OUT
  radial W H BPP RADIUS CX CY EXPONENT FLAGS STOPS OUT
STOPS is "r,g,b,a@pos;..." (the caller's four bytes per colour, then the
position); OUT receives the packed image, BPP bytes a pixel.
"""
import math
import sys

import numpy as np


def stops_of(text, flags):
    out = []
    for item in text.split(";"):
        cols, pos = item.split("@")
        c = [int(v) for v in cols.split(",")]
        if not flags & 1:
            c[0], c[2] = c[2], c[0]
        out.append((min(max(float(pos), 0.0), 100.0), c))
    out.sort(key=lambda s: s[0])
    return out


def colours_at(percent, stops, exponent):
    pos = np.array([s[0] for s in stops])
    cols = np.array([s[1] for s in stops], np.float64)
    n = len(stops)
    i = np.searchsorted(pos, percent, side="right")
    hi = np.minimum(i, n - 1)
    lo = np.maximum(hi - 1, 0)
    span = pos[hi] - pos[lo]
    with np.errstate(divide="ignore", invalid="ignore"):
        f = np.minimum((percent - pos[lo]) / span, 1.0)
    if exponent != 1.0:
        f = np.power(f, exponent)
    out = cols[lo] + (cols[hi] - cols[lo]) * f[..., None]
    out = np.trunc(np.clip(out, 0, 255))
    plain = (lo == hi) | (pos[hi] < percent) | (span == 0)
    out[plain] = cols[hi][plain]
    return out.astype(np.uint8)


def linear(w, h, x1, y1, x2, y2, mode, exponent, stops):
    dx, dy = x2 - x1, y2 - y1
    size = math.hypot(dx, dy)
    if dx == 0:
        p3 = (x1 + 100, y1)
    elif dy == 0:
        p3 = (x1, y1 + 100)
    else:
        m = -1.0 / (dy / dx)
        b = y1 - x1 * m
        px = 0 if x1 != 0 else 100
        p3 = (px, math.trunc(m * px + b))
    a, bb = p3[1] - y1, p3[0] - x1
    ref = math.sqrt(abs(bb * bb + a * a))
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    cross = a * (xs - x1) - (ys - y1) * bb
    percent = np.minimum(100.0, np.abs(cross) / ref / size * 100.0)
    out = colours_at(percent, stops, exponent)
    first = np.array(stops[0][1], np.uint8)
    if mode == 1:
        side2 = (a * (x2 - x1) - (y2 - y1) * bb) < 0
        out[(cross < 0) != side2] = first
    for px, py in ((x1, y1), p3):
        if 0 <= px < w and 0 <= py < h:
            out[py, px] = first
    return out


def radial(w, h, radius, cx, cy, exponent, stops):
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    percent = np.minimum(100.0, np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2) / abs(radius) * 100.0)
    return colours_at(percent, stops, exponent)


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "--batch":
        raise SystemExit(__doc__)
    for line in open(sys.argv[2]):
        a = line.split()
        if not a:
            continue
        w, h, bpp = int(a[1]), int(a[2]), int(a[3])
        if a[0] == "linear":
            x1, y1, x2, y2, mode = (int(v) for v in a[4:9])
            img = linear(w, h, x1, y1, x2, y2, mode, float(a[9]), stops_of(a[11], int(a[10])))
            out = a[12]
        else:
            img = radial(w, h, float(a[4]), int(a[5]), int(a[6]), float(a[7]), stops_of(a[9], int(a[8])))
            out = a[10]
        img[:, :, :bpp].tofile(out)


if __name__ == "__main__":
    main()
