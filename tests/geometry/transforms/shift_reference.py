#!/usr/bin/python3
"""Reference maps of the shift-table kinds and the bump map, from their
formulas, in numpy.

  shift_reference.py LIST PTS OUT
      LIST: one case a line, "kind w h p1 p2 ..." (lineslice start end
      orientation; wave percent waves orientation; zigzag percent teeth
      orientation; bump strength mapW mapH v0 v1 ... row by row); each is
      applied to every point of PTS (pairs of doubles); OUT receives, case
      after case, x and y of each point's source.
"""
import sys

import numpy as np


def bend(v, s, c, n):
    rest = n - 1.0 - s
    with np.errstate(divide="ignore", invalid="ignore"):
        above = np.where(s == 0, v, v * c / np.where(s == 0, 1, s))
        below = np.where(rest == 0, v, c + (v - s) / np.where(rest == 0, 1, rest) * c)
    return np.where(v < s, above, below)


def by_table(x, y, w, h, table, rows):
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    if rows:
        x, y, w, h, cx, cy = y, x, h, w, cy, cx
    n = len(table)
    inside = (x >= 0) & (x < n)
    s = table[np.clip(np.trunc(x), 0, n - 1).astype(np.int64)]
    sx = np.where(x >= n, w, np.where(x < 0, 0, x))
    sy = np.where(inside, bend(y, s, cy, h), y)
    return (sy, sx) if rows else (sx, sy)


def shift_kind(kind, w, h, p, x, y):
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    if kind == "lineslice":
        start, end, o = p[0], p[1], int(p[2])
        n = h if o == 1 else w
        i = np.arange(n, dtype=np.float64)
        table = np.full(n, start) if n == 1 or start == end else start + (end - start) * i / (n - 1)
        if o not in (0, 1):
            return x, y
        return by_table(x, y, w, h, table, o == 1)
    if kind == "wave":
        pct, waves, o = p[0], p[1], int(p[2])
        cols = o in (0, 2)
        amp = pct / 100.0 * (h if cols else w)
        n = w if cols else h
        base = cy if cols else cx
        g = np.cos if o in (2, 3) else np.sin
        table = base + amp * g(np.arange(n) / (n - 1) * np.pi * waves)
        if o not in (0, 1, 2, 3):
            return x, y
        return by_table(x, y, w, h, table, not cols)
    if kind == "zigzag":
        pct, teeth, o = p[0], int(p[1]), int(p[2])
        if o not in (0, 1):
            return x, y
        cycle = (w if o == 0 else h) // teeth
        n = w if o == 0 else h
        base = cy if o == 0 else cx
        half = cycle // 2
        m = np.arange(n) % cycle
        u = np.where(m < half, m, cycle - m - 1)
        table = base + (u / (half - 1) - 0.5) * (pct / 100.0) * n
        return by_table(x, y, w, h, table, o == 1)
    if kind == "bump":
        strength, mw, mh = p[0], int(p[1]), int(p[2])
        bump = np.array(p[3:], dtype=np.float64).reshape(mh, mw) / 255.0

        def m(u, v):
            return bump[np.mod(np.trunc(v).astype(np.int64), mh), np.mod(np.trunc(u).astype(np.int64), mw)]

        left = m(x - 1, y - 1) + m(x - 1, y) + m(x - 1, y + 1)
        right = m(x + 1, y - 1) + m(x + 1, y) + m(x + 1, y + 1)
        top = m(x - 1, y - 1) + m(x, y - 1) + m(x + 1, y - 1)
        bottom = m(x - 1, y + 1) + m(x, y + 1) + m(x + 1, y + 1)
        return x + strength * (left - right), y + strength * (bottom - top)
    raise SystemExit("unknown kind " + kind)


def main():
    lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
    pts = np.fromfile(sys.argv[2], dtype=np.float64).reshape(-1, 2)
    out = []
    for f in lines:
        sx, sy = shift_kind(f[0], int(f[1]), int(f[2]), [float(v) for v in f[3:]], pts[:, 0], pts[:, 1])
        out.append(np.stack([np.broadcast_to(sx, pts[:, 0].shape), np.broadcast_to(sy, pts[:, 0].shape)], axis=1))
    np.concatenate(out).astype(np.float64).tofile(sys.argv[3])


main()
