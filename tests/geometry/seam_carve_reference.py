#!/usr/bin/python3
"""Reference seam carving for the seam carving tests, written from the rules.

  seam_carve_reference.py --batch LIST

Each line of LIST: W H BPP DELTA PENALTY SEED HASMASK IN OUT
  IN   H rows of W * BPP bytes, then (HASMASK 1) H rows of W mask bytes
  OUT  receives, in this order:
       the result, H rows of (W + DELTA) * BPP bytes;
       the cumulative energy of the first seam, H rows of W int32;
       every seam, |DELTA| seams of H uint32 columns (top row first).
SEED seeds the pseudo-random sequence of the ties (state = state * 214013 +
2531011, value = (state >> 16) & 0x7FFF, bit 0 used). All values are plain
Python integers, so no step depends on numpy's integer types.
"""
import math
import struct
import sys

I32_MIN, I32_MAX = -(1 << 31), (1 << 31) - 1


class Rand:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def neighbours(w, h, x, y):
    return (max(x - 1, 0), min(x + 1, w - 1), max(y - 1, 0), min(y + 1, h - 1))


def sobel_colour(img, w, h):
    """The initial energy: Sobel sums of channels 0-2, each divided by 3
    (toward zero), magnitude floor(sqrt(gx^2 + gy^2)) held to 65535."""
    e = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            xl, xr, yu, yd = neighbours(w, h, x, y)
            sx = sy = 0
            for c in range(3):
                p = lambda xx, yy: img[yy][xx][c]
                sx += (p(xr, yu) + 2 * p(xr, y) + p(xr, yd)) - (p(xl, yu) + 2 * p(xl, y) + p(xl, yd))
                sy += (p(xl, yd) + 2 * p(x, yd) + p(xr, yd)) - (p(xl, yu) + 2 * p(x, yu) + p(xr, yu))
            gx, gy = trunc_div(sx, 3), trunc_div(sy, 3)
            e[y][x] = min(math.isqrt(gx * gx + gy * gy), 65535)
    return e


def pixel_energy(img, w, h, x, y):
    """The update energy: mean over channels 0-2 of |gx| + |gy|."""
    if x > w - 1 or y > h - 1:
        return 0
    xl, xr, yu, yd = neighbours(w, h, x, y)
    total = 0
    for c in range(3):
        p = lambda xx, yy: img[yy][xx][c]
        gx = (p(xl, yu) + 2 * p(xl, y) + p(xl, yd)) - (p(xr, yu) + 2 * p(xr, y) + p(xr, yd))
        gy = (p(xl, yu) + 2 * p(x, yu) + p(xr, yu)) - (p(xl, yd) + 2 * p(x, yd) + p(xr, yd))
        total += min(abs(gx) + abs(gy), 65535)
    return total // 3


def cumulative(e, pr, w, h):
    m = [[0] * w for _ in range(h)]
    for x in range(w):
        m[0][x] = e[0][x] + (pr[0][x] if pr else 0)
    for y in range(1, h):
        for x in range(w):
            best = min(m[y - 1][max(x - 1, 0):min(x + 2, w)])
            v = best + e[y][x] + (pr[y][x] if pr else 0)
            m[y][x] = max(I32_MIN, min(I32_MAX, v))
    return m


def find_seam(m, w, h, rng):
    seam = [0] * h
    best, least = 0, I32_MAX
    for x in range(w):
        if m[h - 1][x] < least:
            best, least = x, m[h - 1][x]
    seam[h - 1] = best
    for y in range(h - 2, -1, -1):
        x = seam[y + 1]
        l = I32_MAX if x == 0 else m[y][x - 1]
        c = m[y][x]
        r = I32_MAX if x == w - 1 else m[y][x + 1]
        if l < c and l < r:
            n = x - 1
        elif c < l and c < r:
            n = x
        elif r < l and r < c:
            n = x + 1
        else:
            bit = rng.next() & 1
            if l == c < r:
                n = x - 1 if bit else x
            elif c == r < l:
                n = x if bit else x + 1
            else:
                n = x - 1 if bit else x + 1
        seam[y] = min(max(n, 0), w - 1)
    return seam


def carve(img, mask, w, h, delta, penalty, seed):
    rng = Rand(seed)
    e = sobel_colour(img, w, h)
    pr = [[(mask[y][x] - 128) * 255 for x in range(w)] for y in range(h)] if mask else None
    first_m = None
    seams = []
    for _ in range(abs(delta)):
        m = cumulative(e, pr, w, h)
        if first_m is None:
            first_m = m
        seam = find_seam(m, w, h, rng)
        seams.append(seam)
        if delta < 0:
            for y in range(h):
                x = seam[y]
                removed = img[y].pop(x)
                if x < w - 1:
                    img[y][x] = [(a + b) // 2 for a, b in zip(removed, img[y][x])]
                re = e[y].pop(x)
                if x < w - 1:
                    e[y][x] = (re + e[y][x]) // 2
                if pr:
                    pr[y].pop(x)
            w -= 1
            for y in range(h):
                x = seam[y]
                if x < w - 1:
                    e[y][x] = pixel_energy(img, w, h, x, y)
                if x < w - 2:
                    e[y][x + 1] = pixel_energy(img, w, h, x + 1, y)
        else:
            for y in range(h):
                x = seam[y]
                for plane in [img[y]]:
                    left = plane[x - 1] if x else plane[x]
                    plane.insert(x, [trunc_div(a + b, 2) for a, b in zip(left, plane[x])])
                left = e[y][x - 1] if x else e[y][x]
                e[y].insert(x, (left + e[y][x]) // 2)
                if pr:
                    left = pr[y][x - 1] if x else pr[y][x]
                    pr[y].insert(x, trunc_div(left + pr[y][x], 2))
            w += 1
            q = penalty & 0xFFFF
            for y in range(h):
                x = seam[y]
                e[y][x] = min(pixel_energy(img, w, h, x, y) + q, 65535)
                if x > 0:
                    e[y][x - 1] = min(pixel_energy(img, w, h, x - 1, y) + q, 65535)
                if x < w - 1:
                    e[y][x + 1] = min(pixel_energy(img, w, h, x + 1, y) + q, 65535)
    return img, first_m, seams


def run(args):
    w, h, bpp, delta, penalty, seed, has_mask = (int(a) for a in args[:7])
    src, dst = args[7], args[8]
    data = open(src, "rb").read()
    img = [[list(data[(y * w + x) * bpp:(y * w + x + 1) * bpp]) for x in range(w)] for y in range(h)]
    mask = None
    if has_mask:
        base = w * h * bpp
        mask = [list(data[base + y * w:base + (y + 1) * w]) for y in range(h)]
    out, first_m, seams = carve(img, mask, w, h, delta, penalty, seed)
    with open(dst, "wb") as f:
        f.write(bytes(v for row in out for px in row for v in px))
        f.write(struct.pack("<%di" % (w * h), *(v for row in first_m for v in row)))
        for seam in seams:
            f.write(struct.pack("<%dI" % h, *seam))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--batch":
        for line in open(sys.argv[2]):
            if line.strip():
                run(line.split())
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
