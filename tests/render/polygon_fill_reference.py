#!/usr/bin/python3
"""Inside pixels of polygons by scikit-image, for the polygon-fill tests.

Reads polygons "id width height x0 y0 x1 y1 ..." (hexadecimal floats) from
the file named by the first argument and writes "id x y inside" to the
second for every pixel whose centre (x + 0.5, y + 0.5) lies at least 1.5
from every edge, where any fill that samples pixel centres must agree:
inside is 1 when skimage.draw.polygon puts the centre inside.
"""
import sys

import numpy as np
from skimage.draw import polygon


def edge_distance(px, py, xs, ys):
    best = np.full(px.shape, np.inf)
    n = len(xs)
    for i in range(n):
        ax, ay, bx, by = xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        t = np.zeros(px.shape) if length2 == 0 else np.clip(((px - ax) * dx + (py - ay) * dy) / length2, 0, 1)
        best = np.minimum(best, np.hypot(px - (ax + t * dx), py - (ay + t * dy)))
    return best


def main():
    with open(sys.argv[1]) as f, open(sys.argv[2], "w") as g:
        for text in f:
            parts = text.split()
            if not parts:
                continue
            i, w, h = parts[0], int(parts[1]), int(parts[2])
            values = [float.fromhex(v) for v in parts[3:]]
            xs, ys = np.array(values[0::2]), np.array(values[1::2])
            inside = np.zeros((h, w), dtype=np.uint8)
            # Pixel (r, c) of skimage is the point (c, r): shift by half a pixel.
            rr, cc = polygon(ys - 0.5, xs - 0.5, shape=(h, w))
            inside[rr, cc] = 1
            py, px = np.mgrid[0:h, 0:w]
            far = edge_distance(px + 0.5, py + 0.5, xs, ys) >= 1.5
            for y, x in zip(*np.nonzero(far)):
                g.write("%s %d %d %d\n" % (i, x, y, inside[y, x]))


if __name__ == "__main__":
    main()
