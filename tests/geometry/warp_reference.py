#!/usr/bin/python3
"""References of the four-point warp tests, from OpenCV and numpy.

  warp_reference.py matrix LIST OUT   each line: 8 source and 8 destination
      coordinates (points 0 to 3); OUT: 9 doubles a line, OpenCV's
      getPerspectiveTransform(destination, source) transposed (row-vector
      form) and scaled so that its last element is 1.
  warp_reference.py points LIST OUT   each line: 8 from, 8 to, x, y; OUT: the
      point through cv2.perspectiveTransform with
      getPerspectiveTransform(from, to).
  warp_reference.py convex LIST OUT   each line: n, then n (x, y) pairs; OUT:
      one double a line, 1 when the polygon turns clockwise on the screen
      (y down) at every vertex and winds once, 0 when not, -1 when some
      turn is 0 (left out of the comparison).
  warp_reference.py warp LIST         each line: nearest|linear W H CH SW SH
      SRC DST M0..M8 OUT; cv2.warpPerspective of the SW x SH source bytes
      onto a copy of the W x H destination bytes, with WARP_INVERSE_MAP,
      BORDER_TRANSPARENT and the map M (row-vector form, destination to
      source).
"""
import sys

import numpy as np


def rows(path):
    return [line.split() for line in open(path) if line.strip()]


def matrix(lst, out):
    import cv2
    res = []
    for f in rows(lst):
        v = np.array([float(t) for t in f], dtype=np.float64)
        src = v[:8].reshape(4, 2).astype(np.float32)
        dst = v[8:16].reshape(4, 2).astype(np.float32)
        h = cv2.getPerspectiveTransform(dst, src).T
        res.append((h / h[2, 2]).reshape(9))
    np.array(res, dtype=np.float64).tofile(out)


def points(lst, out):
    import cv2
    res = []
    for f in rows(lst):
        v = np.array([float(t) for t in f], dtype=np.float64)
        h = cv2.getPerspectiveTransform(v[:8].reshape(4, 2).astype(np.float32),
                                        v[8:16].reshape(4, 2).astype(np.float32))
        p = cv2.perspectiveTransform(v[16:18].reshape(1, 1, 2), h)
        res.append(p.reshape(2))
    np.array(res, dtype=np.float64).tofile(out)


def convex(lst, out):
    res = []
    for f in rows(lst):
        n = int(f[0])
        p = np.array([float(t) for t in f[1:1 + 2 * n]]).reshape(n, 2)
        if n < 3:
            res.append(1.0)
            continue
        e = np.roll(p, -1, axis=0) - p            # edge i: p[i] -> p[i+1]
        en = np.roll(e, -1, axis=0)               # the next edge
        cross = e[:, 0] * en[:, 1] - e[:, 1] * en[:, 0]
        if np.any(cross == 0):
            res.append(-1.0)
            continue
        # y grows downwards: a clockwise turn on the screen is a positive cross.
        turns = np.arctan2(cross, (e * en).sum(axis=1))
        winding = turns.sum() / (2 * np.pi)
        res.append(1.0 if np.all(cross > 0) and abs(winding - 1) < 1e-6 else 0.0)
    np.array(res, dtype=np.float64).tofile(out)


def warp(lst):
    import cv2
    for f in rows(lst):
        kind = f[0]
        w, h, ch, sw, sh = (int(t) for t in f[1:6])
        src = np.fromfile(f[6], dtype=np.uint8).reshape(sh, sw, ch)
        dst = np.fromfile(f[7], dtype=np.uint8).reshape(h, w, ch)
        m = np.array([float(t) for t in f[8:17]]).reshape(3, 3).T
        interp = cv2.INTER_NEAREST if kind == "nearest" else cv2.INTER_LINEAR
        res = cv2.warpPerspective(src, m, (w, h), dst=dst.copy(), flags=interp | cv2.WARP_INVERSE_MAP,
                                  borderMode=cv2.BORDER_TRANSPARENT)
        res.reshape(h, w, ch).tofile(f[17])


if __name__ == "__main__":
    op = sys.argv[1]
    if op == "warp":
        warp(sys.argv[2])
    else:
        {"matrix": matrix, "points": points, "convex": convex}[op](sys.argv[2], sys.argv[3])
