#!/usr/bin/python3
"""A port of the fast-marching inpainting (queue, arrival distances, outer
ring, Telea and Navier-Stokes estimates) written from its description in
single-precision numpy arithmetic, for the C++ tests; and OpenCV's inpaint
for a loose comparison. Run with a job list:

  inpaint_reference.py JOBS

Each line: OP W H CH RADIUS TELEA SRC MASK OUT, with SRC h x w x ch bytes
(uint8), MASK h x w bytes, OUT h x w x ch bytes. OP is "port" or "cv".
"""
import heapq
import math
import sys

import numpy as np

F = np.float32
FAR = F(1000000.0)


def eikonal(i1, j1, i2, j2, state, dist):
    a, b = float(dist[i1, j1]), float(dist[i2, j2])
    m = min(a, b)
    k1, k2 = state[i1, j1] != 2, state[i2, j2] != 2
    if k1 and k2:
        if abs(a - b) >= 1.0:
            return F(1.0 + m)
        return F((a + b + math.sqrt(2.0 - (a - b) * (a - b))) * 0.5)
    if k1:
        return F(1.0 + a)
    if k2:
        return F(1.0 + b)
    return F(1.0 + m)


def arrival(i, j, state, dist):
    return min(eikonal(i - 1, j, i, j - 1, state, dist), eikonal(i + 1, j, i, j + 1, state, dist),
               eikonal(i - 1, j, i, j + 1, state, dist), eikonal(i + 1, j, i, j - 1, state, dist))


class Queue:
    def __init__(self):
        self.heap, self.n = [], 0

    def push(self, i, j, d):
        heapq.heappush(self.heap, (float(d), self.n, i, j))
        self.n += 1

    def pop(self):
        if not self.heap:
            return None
        _, _, i, j = heapq.heappop(self.heap)
        return i, j


def dilate(plane, k, cross=False):
    r = k // 2
    h, w = plane.shape
    out = np.zeros_like(plane)
    pad = np.pad(plane, r)
    for dy in range(k):
        for dx in range(k):
            if cross and dy != 1 and dx != 1:
                continue
            out = np.maximum(out, pad[dy:dy + h, dx:dx + w])
    return out


NEIGH = ((-1, 0), (0, -1), (1, 0), (0, 1))


def positions(k, l, h, w):
    return (1 if k == 1 else k - 1, h - 2 if k == h else k - 1, 1 if l == 1 else l - 1, w - 2 if l == w else l - 1)


def telea(img, c, i, j, st, dist, r, h, w):
    t = dist[i, j]
    usable = lambda a, b: st[a, b] != 2

    def centred(n, p, tn, tp):
        if n and p:
            return F((tn - tp) * F(0.5))
        if n:
            return F(tn - t)
        if p:
            return F(t - tp)
        return F(0)

    gx = centred(usable(i, j + 1), usable(i, j - 1), dist[i, j + 1], dist[i, j - 1])
    gy = centred(usable(i + 1, j), usable(i - 1, j), dist[i + 1, j], dist[i - 1, j])
    ia, jx, jy, s = F(0), F(0), F(0), F(1e-20)
    I = lambda a, b: int(img[a, b, c])
    for k in range(max(1, i - r), min(h, i + r) + 1):
        for l in range(max(1, j - r), min(w, j + r) + 1):
            if (k - i) ** 2 + (l - j) ** 2 > r * r or not usable(k, l):
                continue
            ry, rx = F(i - k), F(j - l)
            len2 = F(rx * rx + ry * ry)
            dst = F(F(1.0) / F(len2 * np.sqrt(len2)))
            lev = F(F(1.0) / F(F(1.0) + abs(F(dist[k, l] - t))))
            d = F(F(rx * gx) + F(ry * gy))
            if abs(d) <= F(0.01):
                d = F(0.000001)
            wgt = abs(F(F(dst * lev) * d))
            km, kp, lm, lp = positions(k, l, h, w)
            gh = gv = F(0)
            R, L = usable(k, l + 1), usable(k, l - 1)
            if R and L:
                gh = F(F(I(km, lp + 1) - I(km, lm - 1)) * F(2.0))
            elif R:
                gh = F(I(km, lp + 1) - I(km, lm))
            elif L:
                gh = F(I(km, lp) - I(km, lm - 1))
            B, A = usable(k + 1, l), usable(k - 1, l)
            if B and A:
                gv = F(F(I(kp + 1, lm) - I(km - 1, lm)) * F(2.0))
            elif B:
                gv = F(I(kp + 1, lm) - I(km, lm))
            elif A:
                gv = F(I(kp, lm) - I(km - 1, lm))
            ia = F(ia + F(wgt * F(I(km, lm))))
            jx = F(jx - F(wgt * F(gh * rx)))
            jy = F(jy - F(wgt * F(gv * ry)))
            s = F(s + wgt)
    return F(F(ia / s) + F(F(jx + jy) / F(np.sqrt(F(F(jx * jx) + F(jy * jy))) + F(1e-20))))


def navier(img, c, i, j, st, dist, r, h, w):
    usable = lambda a, b: st[a, b] != 2
    I = lambda a, b: int(img[a, b, c])
    ia, s = F(0), F(1e-20)
    for k in range(max(1, i - r), min(h, i + r) + 1):
        for l in range(max(1, j - r), min(w, j + r) + 1):
            if (k - i) ** 2 + (l - j) ** 2 > r * r or not usable(k, l):
                continue
            ry, rx = F(k - i), F(l - j)
            len2 = F(rx * rx + ry * ry)
            dst = F(F(1.0) / F(F(len2 * len2) + F(1.0)))
            km, kp, lm, lp = positions(k, l, h, w)
            gv = gh = F(0)
            B, A = usable(k + 1, l), usable(k - 1, l)
            if B and A:
                gv = F(F(abs(I(kp + 1, lm) - I(kp, lm))) + F(abs(I(kp, lm) - I(km - 1, lm))))
            elif B:
                gv = F(F(2.0) * F(abs(I(kp + 1, lm) - I(kp, lm))))
            elif A:
                gv = F(F(2.0) * F(abs(I(kp, lm) - I(km - 1, lm))))
            R, L = usable(k, l + 1), usable(k, l - 1)
            if R and L:
                gh = F(F(abs(I(km, lm) - I(km, lm - 1))) + F(abs(I(km, lp + 1) - I(km, lm))))
            elif R:
                gh = F(F(2.0) * F(abs(I(km, lp + 1) - I(km, lm))))
            elif L:
                gh = F(F(2.0) * F(abs(I(km, lm) - I(km, lm - 1))))
            d = F(F(ry * gh) - F(rx * gv))
            if abs(d) <= F(0.01):
                d = F(0.000001)
            else:
                d = F(abs(d) / F(np.sqrt(F(F(F(gh * gh) + F(gv * gv)) * len2))))
            wgt = F(d * dst)
            ia = F(ia + F(wgt * F(I(km, lm))))
            s = F(s + wgt)
    return F(ia / s)


def port(src, mask, radius, use_telea):
    h, w, ch = src.shape
    r = 1 if radius < 2 else min(radius, 100)
    img = src.copy()
    st = np.zeros((h + 2, w + 2), np.uint8)
    st[1:-1, 1:-1][mask != 0] = 2
    dist = np.full((h + 2, w + 2), FAR, np.float32)
    band = dilate(st, 3, cross=True)
    q = Queue()
    band = np.maximum(band.astype(int) - st, 0).astype(np.uint8)
    band[0, :] = band[-1, :] = 0
    band[:, 0] = band[:, -1] = 0
    for i, j in zip(*np.nonzero(band)):
        q.push(int(i), int(j), 0.0)
    dist[band != 0] = 0
    if use_telea:
        ring = dilate(st, 2 * r + 1)
        ring = np.maximum(ring.astype(int) - st, 0).astype(np.uint8)
        outer = Queue()
        for i, j in zip(*np.nonzero(band)):
            outer.push(int(i), int(j), 0.0)
        ring = np.maximum(ring.astype(int) - band, 0).astype(np.uint8)
        ring[0, :] = ring[-1, :] = 0
        ring[:, 0] = ring[:, -1] = 0
        while True:
            p = outer.pop()
            if p is None:
                break
            i, j = p
            ring[i, j] = 3
            for di, dj in NEIGH:
                ni, nj = i + di, j + dj
                if 0 <= ni < h + 2 and 0 <= nj < w + 2 and ring[ni, nj] == 2:
                    d = arrival(ni, nj, ring, dist)
                    dist[ni, nj] = d
                    ring[ni, nj] = 1
                    outer.push(ni, nj, d)
        three = ring == 3
        dist[three] = -dist[three]
    estimate = telea if use_telea else navier
    while True:
        p = q.pop()
        if p is None:
            break
        i, j = p
        st[i, j] = 0
        for di, dj in NEIGH:
            ni, nj = i + di, j + dj
            if ni < 1 or nj < 1 or ni > h or nj > w or st[ni, nj] != 2:
                continue
            d = arrival(ni, nj, st, dist)
            dist[ni, nj] = d
            for c in range(ch):
                e = estimate(img, c, ni, nj, st, dist, r, h, w)
                v = F(e + F(0.5))
                img[ni - 1, nj - 1, c] = 0 if not v > 0 else (255 if v >= 255 else int(v))
            st[ni, nj] = 1
            q.push(ni, nj, d)
    return img


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            a = line.split()
            if not a:
                continue
            op, w, h, ch, radius, use_telea = a[0], int(a[1]), int(a[2]), int(a[3]), int(a[4]), a[5] == "1"
            src = np.fromfile(a[6], dtype=np.uint8).reshape(h, w, ch)
            mask = np.fromfile(a[7], dtype=np.uint8).reshape(h, w)
            if op == "port":
                out = port(src, mask, radius, use_telea)
            else:
                import cv2
                flag = cv2.INPAINT_TELEA if use_telea else cv2.INPAINT_NS
                out = cv2.inpaint(src if ch == 3 else src[:, :, 0], mask, radius, flag).reshape(h, w, ch)
            np.ascontiguousarray(out).astype(np.uint8).tofile(a[8])


if __name__ == "__main__":
    main()
