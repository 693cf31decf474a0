#!/usr/bin/python3
"""Reference ports of the edge-aware filters, written from their descriptions
with numpy and scipy, for the C++ tests. Run with a job list:

  edge_aware_reference.py JOBS

Each line of JOBS is one job; planes are raw float64 files of h x w samples:
  cbf W H SIGMA_S SIGMA_R IN_SCALE OUT_SCALE UPPER CLAMP SRC EDGE OUT
      the cross-bilateral filter; OUT = the normalised result times OUT_SCALE
      (before any 8-bit storing)
  guided W H RADIUS EPS INPUT GUIDE OUT
      the guided filter on double planes
  tone W H CONTRAST RADIUS EPS SRC OUT
      tone mapping of an RGB image (SRC h x w x 3) into bytes (double
      precision work planes); OUT is uint8
  retinex W H METHOD P1 P2 P3 P4 P5 SRC OUT
      Retinex into float64 values in 0..255 (not truncated); method 0 with
      scipy's Gaussian filter in place of the library's blur
"""
import sys

import numpy as np
from scipy import ndimage


def read(path, h, w, ch=1):
    a = np.fromfile(path, dtype=np.float64)
    return a.reshape(h, w, ch) if ch > 1 else a.reshape(h, w)


# ---- cross-bilateral ----

def blur(prev, axis):
    cur = np.zeros_like(prev)
    inner = tuple(slice(1, -1) for _ in range(3))
    lo = list(inner)
    hi = list(inner)
    lo[axis] = slice(0, -2)
    hi[axis] = slice(2, None)
    cur[inner] = (prev[tuple(lo)] + 2.0 * prev[inner] + prev[tuple(hi)]) / 4.0
    return cur


def ratio(v, w):
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(w == 0.0, 0.0, v / np.where(w == 0.0, 1.0, w))


def upper_pass(pv, pw, axis):
    cv, cw = np.zeros_like(pv), np.zeros_like(pw)
    inner = tuple(slice(1, -1) for _ in range(3))
    lo = list(inner)
    hi = list(inner)
    lo[axis] = slice(0, -2)
    hi[axis] = slice(2, None)
    lo, hi = tuple(lo), tuple(hi)
    r = ratio(pv, pw)
    rp, rc, rn = r[lo], r[inner], r[hi]
    both = (rp > rc) & (rn > rc)
    nextonly = (rp < rc) & (rn > rc)
    prevonly = (rp > rc) & (rn < rc)
    for src, dst in ((pv, cv), (pw, cw)):
        full = (src[lo] + 2.0 * src[inner] + src[hi]) / 4.0
        nxt = (2.0 * src[inner] + src[hi]) / 4.0
        prv = (src[lo] + 2.0 * src[inner]) / 4.0
        half = src[inner] / 2.0
        dst[inner] = np.where(both, full, np.where(nextonly, nxt, np.where(prevonly, prv, half)))
    return cv, cw


def upper_z(pv, pw):
    cv, cw = np.zeros_like(pv), np.zeros_like(pw)
    inner = tuple(slice(1, -1) for _ in range(3))
    hi = (slice(1, -1), slice(1, -1), slice(2, None))
    cv[inner] = (2.0 * pv[inner] + pv[hi]) / 4.0
    cw[inner] = (2.0 * pw[inner] + pw[hi]) / 4.0
    return cv, cw


def cbf(src, edge, ss, sr, ins, outs, upper, clamp):
    h, w = src.shape
    lo = edge.min() / ins
    delta = edge.max() / ins - lo
    gw, gh, gd = int((w - 1) / ss) + 5, int((h - 1) / ss) + 5, int(delta / sr) + 5
    # Axis order of the grid arrays: x, y, z.
    val = np.zeros((gw, gh, gd))
    wt = np.zeros((gw, gh, gd))
    ys, xs = np.mgrid[0:h, 0:w]
    gx = (xs / ss + 0.5).astype(np.int64) + 2
    gy = (ys / ss + 0.5).astype(np.int64) + 2
    gz = ((edge / ins - lo) / sr + 0.5).astype(np.int64) + 2
    np.add.at(val, (gx, gy, gz), src / ins)
    np.add.at(wt, (gx, gy, gz), 1.0)
    for axis in range(3):
        for _ in range(2):
            if not upper:
                val, wt = blur(val, axis), blur(wt, axis)
            elif axis < 2:
                val, wt = upper_pass(val, wt, axis)
            else:
                val, wt = upper_z(val, wt)
    xf = xs / ss + 2
    yf = ys / ss + 2
    zf = (edge / ins - lo) / sr + 2

    def idx(f, n):
        i0 = np.minimum(f.astype(np.int64), n - 1)
        return i0, np.minimum(i0 + 1, n - 1), f - i0

    x0, x1, ax = idx(xf, gw)
    y0, y1, ay = idx(yf, gh)

    def bil(g, z):
        return (g[x0, y0, z] * (1 - ax) * (1 - ay) + g[x1, y0, z] * ax * (1 - ay) +
                g[x0, y1, z] * (1 - ax) * ay + g[x1, y1, z] * ax * ay)

    if upper:
        z0 = np.minimum((zf + 0.5).astype(np.int64), gd - 1)
        lower = np.minimum(zf.astype(np.int64), gd - 1) == z0
    else:
        z0 = np.minimum(zf.astype(np.int64), gd - 1)
        lower = np.ones_like(z0, dtype=bool)
    z1 = np.minimum(z0 + 1, gd - 1)
    az = zf - z0
    v = np.where(lower, bil(val, z0) * (1 - az) + bil(val, z1) * az, bil(val, z0))
    ww = np.where(lower, bil(wt, z0) * (1 - az) + bil(wt, z1) * az, bil(wt, z0))
    with np.errstate(divide="ignore", invalid="ignore"):
        r = v / ww
    if clamp:
        r = np.where(r <= 0.0, 0.0, np.where(r < 1.0, r, 1.0))
    return r * outs


# ---- guided filter ----

def box(x, r):
    k = 2 * r + 1
    ones = np.ones_like(x)
    s = ndimage.uniform_filter(x, size=k, mode="constant", cval=0.0)
    n = ndimage.uniform_filter(ones, size=k, mode="constant", cval=0.0)
    return s / n


def guided(p, i, r, eps):
    mi, mp = box(i, r), box(p, r)
    cov = box(i * p, r) - mi * mp
    var = box(i * i, r) - mi * mi
    den = var + eps * eps
    with np.errstate(divide="ignore", invalid="ignore"):
        a = np.where(den == 0.0, 0.0, cov / np.where(den == 0.0, 1.0, den))
    b = mp - a * mi
    return box(a, r) * i + box(b, r)


# ---- tone mapping ----

def tone(src, contrast, radius, eps):
    eps = min(max(eps, 0.0), 1.0)
    if radius <= 2:
        radius = 2
    c0, c1, c2 = src[:, :, 0], src[:, :, 1], src[:, :, 2]
    inten = (20 * c0 + 40 * c1 + c2) / 61.0
    with np.errstate(divide="ignore"):
        logi = np.where(inten > 0, np.log(np.where(inten > 0, inten, 1.0)) * (1.0 / np.log(10.0)), 0.0)
    base = guided(logi, logi, radius, eps)
    detail = logi - base
    minb, maxb = base.min(), base.max()
    rng = maxb - minb
    factor = (np.log(contrast) * (1.0 / np.log(10.0))) / np.sqrt(rng) if rng > 0 else 0.0
    n = 10.0 ** (base * factor + detail)
    with np.errstate(divide="ignore", invalid="ignore"):
        ratio_ = np.where(inten == 0, 0.0, n / np.where(inten == 0, 1.0, inten))
    col = src * ratio_[:, :, None]
    scale = 1.0 / 10.0 ** (maxb * factor)
    v = 255.0 * (scale * col) ** (1.0 / 2.2)
    return np.clip(v, 0, 255).astype(np.uint8)


# ---- Retinex ----

def retinex(src, method, p):
    src = np.maximum(src, 0.0)
    ln255 = np.log(255.0)
    if method == 0:
        gain, spread, offset, alpha = p[:4]
        r = np.zeros_like(src)
        for sigma in (3.0, 15.0, 80.0):
            g = ndimage.gaussian_filter(src, sigma, mode="nearest", truncate=2.5)
            r += (np.log(src + 1.0) - np.log(g + 1.0)) * (1.0 / 3.0)
        r = (np.log(alpha * (src + 1.0)) - np.log(src + 1.0)) * r * gain + offset
        mu, sd = r.mean(), r.std()
        low, rng = mu - spread * sd, 2.0 * spread * sd
        if rng == 0:
            rng = 1.0
        return np.clip((r - low) / rng * 255.0, 0, 255)
    with np.errstate(divide="ignore"):
        p0 = np.where(src == 0, 0.0, np.log(np.where(src == 0, 1.0, src)))
    if method == 1:
        p1 = guided(p0, p0, int(p[0]), p[1])
        p0 = p0 - p1 + ln255
        p2 = guided(p0, p0, int(p[0]), p[1])
    else:
        p1 = cbf(p0, p0, p[0], p[1], 1.0, 1.0, True, False)
        p0 = p0 - p1 + ln255
        p2 = cbf(p0, p0, p[2], p[3], 1.0, 1.0, False, False)
    gamma = p[4]
    with np.errstate(invalid="ignore", over="ignore"):
        v = np.exp(p2 - ln255 + p1 / gamma + (1 - 1 / gamma) * ln255)
    return np.nan_to_num(np.clip(v, 0, 255), nan=0.0)


def main():
    with open(sys.argv[1]) as jobs:
        for line in jobs:
            a = line.split()
            if not a:
                continue
            op, w, h = a[0], int(a[1]), int(a[2])
            if op == "cbf":
                ss, sr, ins, outs = (float(v) for v in a[3:7])
                upper, clamp = a[7] == "1", a[8] == "1"
                out = cbf(read(a[9], h, w), read(a[10], h, w), ss, sr, ins, outs, upper, clamp)
                out.astype(np.float64).tofile(a[11])
            elif op == "guided":
                r, eps = int(a[3]), float(a[4])
                guided(read(a[5], h, w), read(a[6], h, w), r, eps).astype(np.float64).tofile(a[7])
            elif op == "retinex":
                method = int(a[3])
                params = [float(v) for v in a[4:9]]
                retinex(read(a[9], h, w), method, params).astype(np.float64).tofile(a[10])
            elif op == "tone":
                contrast, radius, eps = float(a[3]), int(a[4]), float(a[5])
                tone(read(a[6], h, w, 3), contrast, radius, eps).tofile(a[7])


if __name__ == "__main__":
    main()
