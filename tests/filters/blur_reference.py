#!/usr/bin/python3
"""Independent ports of the library's blurs, written from their definitions
with numpy (and, for the loose checks, scipy.ndimage and OpenCV).

Usage: blur_reference.py MANIFEST
MANIFEST is a JSON list of cases; each names its operation ("op"), sample
type ("type": u8, u16, f32, f64), "width", "height", "channels", the
operation's parameters and two raw files: "src" (read, C order, tight rows)
and "ref" (written, same layout). The destination starts as a copy of the
source; channels an operation does not write keep the source values.

Operations:
  kernel    the separable sampled-kernel path (sigma, flags)
  deriche   the recursive path (sigmaX, sigmaY, mask)
  box       the three-pass box path (sigmaX, sigmaY, mask)
  gaussian  the path choice of the blur (sigmaX, sigmaY, flags)
  scipy_gaussian, cv2_gaussian   the true Gaussian (sigmaX, sigmaY)
  scipy_box three uniform_filter1d passes per axis (sigmaX, sigmaY)
  unsharp   the unsharp mask (threshold, amount, sigma, flags)
  motion, radial, zoom           the directional blurs
  bilateral the bilateral filter (window, kind, s, flags)
  cv2_bilateral                  OpenCV's bilateral filter (window, s)
"""
import json
import math
import sys

import numpy as np

DTYPES = {"u8": np.uint8, "u16": np.uint16, "f32": np.float32, "f64": np.float64}
MAXV = {"u8": 255.0, "u16": 65535.0, "f32": float(np.finfo(np.float32).max),
        "f64": float(np.finfo(np.float64).max)}


def is_real(t):
    return t in ("f32", "f64")


def ctrunc(v):
    """Conversion toward zero (C's cast of a double to an integer)."""
    return math.trunc(v)


# ---- The sampled kernel.

def gaussian_kernel(sigma):
    if not sigma > 0:
        return np.array([1.0], dtype=np.float32)
    n = 2 * int(math.ceil(2.5 * sigma)) + 1
    half = n // 2
    norm = sigma * math.sqrt(6.2831853)
    w = []
    total = 0.0
    for i in range(n):
        x = float(i - half)
        v = 2.71828 ** (-0.5 * x * x / (sigma * sigma)) / norm
        w.append(v)
        total += v
    stored = np.array(w, dtype=np.float32)
    return np.array([np.float32(float(s) / total) for s in stored], dtype=np.float32)


def kernel_line(line, w):
    """Kernel sums along the last axis; taps outside the line drop out and
    the sum is renormalised there."""
    n = len(w)
    half = n // 2
    count = line.shape[-1]
    x = line.astype(np.float64)
    total = np.zeros(x.shape, dtype=np.float64)
    used = np.zeros(x.shape, dtype=np.float64)
    idx = np.arange(count)
    inside = np.ones(count, dtype=bool)
    for j in range(n):
        at = idx + j - half
        valid = (at >= 0) & (at < count)
        inside &= valid
        src = np.take(x, np.clip(at, 0, count - 1), axis=-1)
        wj = float(w[j])
        total = total + np.where(valid, wj * src, 0.0)
        used = used + np.where(valid, wj, 0.0)
    return np.where(inside, total, total / np.where(used == 0, 1.0, used))


def clamp_trunc(v, hi):
    v = np.where(v > 0, v, 0.0)
    v = np.where(v >= hi, hi, v)
    v = np.minimum(v, 2147483647.0)
    return np.trunc(v)


def blur_kernel(img, t, sigma, flags):
    out = img.copy()
    if not sigma >= 0:
        sigma = 0.0
    w = gaussian_kernel(sigma)
    r = 0.0 if flags & 0x800 else 0.5
    for c in range(img.shape[2]):
        if not (flags >> c) & 1:
            continue
        plane = kernel_line(img[:, :, c], w).astype(np.float32)
        v = kernel_line(plane.T, w).T + r
        out[:, :, c] = clamp_trunc(v, MAXV[t]).astype(img.dtype)
    return out


# ---- The recursive filter.

def deriche_coefficients(s):
    a0, a1, b0, b1 = 1.68, 3.735, 1.783, 1.723
    c0, c1, w0, w1 = -0.6803, -0.2598, 0.6318, 1.997
    q = math.sqrt(2.0 * math.acos(-1.0)) * s
    A0, A1, C0, C1 = a0 / q, a1 / q, c0 / q, c1 / q
    E0, E1 = math.exp(-b0 / s), math.exp(-b1 / s)
    cos0, sin0 = math.cos(w0 / s), math.sin(w0 / s)
    cos1, sin1 = math.cos(w1 / s), math.sin(w1 / s)
    N = [0.0] * 5
    N[0] = A0 + C0
    N[1] = E0 * (A1 * sin0 - (2 * C0 + A0) * cos0) + E1 * (C1 * sin1 - (2 * A0 + C0) * cos1)
    N[2] = A0 * E1 * E1 + C0 * E0 * E0 + 2 * E0 * E1 * (N[0] * cos0 * cos1 - A1 * sin0 * cos1 - C1 * sin1 * cos0)
    N[3] = E0 * E1 * E1 * (A1 * sin0 - A0 * cos0) + E0 * E0 * E1 * (C1 * sin1 - C0 * cos1)
    N[4] = 0.0
    D = [0.0] * 5
    D[1] = -2 * E1 * cos1 - 2 * E0 * cos0
    D[2] = 4 * cos0 * cos1 * E0 * E1 + E1 * E1 + E0 * E0
    D[3] = -2 * cos0 * E0 * E1 * E1 - 2 * cos1 * E1 * E0 * E0
    D[4] = E0 * E0 * E1 * E1
    M = [0.0] + [N[i] - D[i] * N[0] for i in range(1, 5)]
    sn = N[0] + N[1] + N[2] + N[3] + N[4]
    sm = M[1] + M[2] + M[3] + M[4]
    sd = D[1] + D[2] + D[3] + D[4]
    if sd == -1.0:
        sd = -0.999999
    BN = [D[i] * sn / (1 + sd) for i in range(5)]
    BM = [D[i] * sm / (1 + sd) for i in range(5)]
    return N, M, D, BN, BM


def deriche_line(x, k):
    N, M, D, BN, BM = k
    x = [float(v) for v in x]
    K = len(x)
    F, L = x[0], x[K - 1]
    y = [0.0] * K
    z = [0.0] * K
    y[0] = (N[0] + N[1] + N[2] + N[3] + N[4]) * F - (BN[1] + BN[2] + BN[3] + BN[4]) * F
    y[1] = N[0] * x[1] + (N[1] + N[2] + N[3] + N[4]) * F - D[1] * y[0] - (BN[2] + BN[3] + BN[4]) * F
    y[2] = N[0] * x[2] + N[1] * x[1] + (N[2] + N[3] + N[4]) * F - D[1] * y[1] - D[2] * y[0] - (BN[3] + BN[4]) * F
    y[3] = (N[0] * x[3] + N[1] * x[2] + N[2] * x[1] + (N[3] + N[4]) * F - D[1] * y[2] - D[2] * y[1]
            - D[3] * y[0] - BN[4] * F)
    for i in range(4, K):
        y[i] = (N[0] * x[i] + N[1] * x[i - 1] + N[2] * x[i - 2] + N[3] * x[i - 3] - D[1] * y[i - 1]
                - D[2] * y[i - 2] - D[3] * y[i - 3] - D[4] * y[i - 4])
    z[K - 1] = (M[1] + M[2] + M[3] + M[4]) * L - (BM[1] + BM[2] + BM[3] + BM[4]) * L
    z[K - 2] = (M[1] + M[2] + M[3] + M[4]) * L - D[1] * z[K - 1] - (BM[2] + BM[3] + BM[4]) * L
    z[K - 3] = M[1] * x[K - 2] + (M[2] + M[3] + M[4]) * L - D[1] * z[K - 2] - D[2] * z[K - 1] - (BM[3] + BM[4]) * L
    z[K - 4] = (M[1] * x[K - 3] + M[2] * x[K - 2] + (M[3] + M[4]) * L - D[1] * z[K - 3] - D[2] * z[K - 2]
                - D[3] * z[K - 1] - BM[4] * L)
    for i in range(K - 5, -1, -1):
        z[i] = (M[1] * x[i + 1] + M[2] * x[i + 2] + M[3] * x[i + 3] + M[4] * x[i + 4] - D[1] * z[i + 1]
                - D[2] * z[i + 2] - D[3] * z[i + 3] - D[4] * z[i + 4])
    return [y[i] + z[i] for i in range(K)]


def blur_deriche(img, t, sx, sy, mask):
    h, w, ch = img.shape
    out = img.copy()
    hi = MAXV[t]
    for c in range(ch):
        if not (mask >> c) & 1:
            continue
        plane = np.zeros((h, w), dtype=np.int64)
        kx = deriche_coefficients(sx) if sx > 0 else None
        for yy in range(h):
            line = deriche_line(img[yy, :, c], kx) if kx else [float(v) for v in img[yy, :, c]]
            plane[yy, :] = [ctrunc(v) for v in line]
        ky = deriche_coefficients(sy) if sy > 0 else None
        for xx in range(w):
            line = deriche_line(plane[:, xx], ky) if ky else [float(v) for v in plane[:, xx]]
            for yy in range(h):
                v = line[yy]
                v = 0.0 if not v > 0 else (hi if v >= hi else v)
                out[yy, xx, c] = math.trunc(v) if not is_real(t) else v
    return out


# ---- Three box filters.

def box_sizes(sigma, n=3):
    w_ideal = math.sqrt(12.0 * sigma * sigma / n + 1.0)
    wl = int(w_ideal)
    if wl % 2 == 0:
        wl -= 1
    wu = wl + 2
    m = int((12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0) + 0.5)
    return [wl if i < m else wu for i in range(n)]


def box_line(line, r, t):
    """One running-sum box filter of radius r over a list of samples."""
    wdt = len(line)
    iarr = 1.0 / (r + r + 1)
    first, last = float(line[0]), float(line[-1])
    s = [float(v) for v in line]
    at = lambda i: s[min(max(i, 0), wdt - 1)]
    val = (r + 1) * first
    for i in range(r):
        val += at(i)
    out = []
    for j in range(wdt):
        val += at(j + r) - at(j - r - 1)
        v = val * iarr
        out.append(v if is_real(t) else float(math.trunc(v + 0.5)))
    return out


def box_pass(plane, r, t, axis):
    dt = np.float32 if t == "f32" else np.float64
    if axis == 0:
        return np.array([box_line(row, r, t) for row in plane], dtype=dt)
    return np.array([box_line(col, r, t) for col in plane.T], dtype=dt).T


def blur_box(img, t, sx, sy, mask):
    h, w, ch = img.shape
    out = img.copy()
    wx, wy = box_sizes(sx), box_sizes(sy)
    for c in range(ch):
        if ch > 1 and not (mask >> c) & 1:
            continue
        p = img[:, :, c].astype(np.float32 if t == "f32" else np.float64)
        for k in range(3):
            p = box_pass(p, (wx[k] - 1) // 2, t, 0)
            p = box_pass(p, (wy[k] - 1) // 2, t, 1)
        out[:, :, c] = p.astype(img.dtype)
    return out


def blur_gaussian(img, t, sx, sy, flags):
    """The path choice."""
    h, w, _ = img.shape
    if w < 4 or h < 4 or flags & 0x100:
        return blur_kernel(img, t, sx, flags), "kernel"
    if sx > (w >> 1) or sy > (h >> 1) or 2 * sx >= w or 2 * sy >= h:
        return blur_deriche(img, t, sx, sy, flags & 0xFF), "deriche"
    return blur_box(img, t, sx, sy, flags & 0xFF), "box"


# ---- Unsharp mask.

def unsharp(img, t, threshold, amount, sigma, flags):
    hi = MAXV[t]
    blurred, _ = blur_gaussian(img, t, sigma, sigma, flags)
    out = blurred.copy()
    for c in range(img.shape[2]):
        if not (flags >> c) & 1:
            continue
        o = img[:, :, c].astype(np.int64)
        b = blurred[:, :, c].astype(np.int64)
        d = o - b
        v = o + np.trunc(d.astype(np.float64) * amount).astype(np.int64)
        v = np.clip(v, 0, int(hi))
        out[:, :, c] = np.where(np.abs(d) > threshold, v, o).astype(img.dtype)
    return out


# ---- Directional blurs.

def motion(img, t, angle, sigma, flags):
    h, w, ch = img.shape
    out = img.copy()
    k = gaussian_kernel(sigma if sigma > 0 else 0.0)
    if flags & 0x1000:
        k = np.ones(len(k), dtype=np.float32)
    n = len(k)
    nc, ns = n * math.cos(angle), n * math.sin(angle)
    norm = math.sqrt(ns * ns + nc * nc)
    half = n // 2
    offs = []
    for i in range(-half, half + 1):
        offs.append((math.trunc(i * nc / norm + 0.5), math.trunc(i * ns / norm + 0.5)))
    ys, xs = np.mgrid[0:h, 0:w]
    for c in range(ch):
        if not (flags >> c) & 1:
            continue
        v = img[:, :, c].astype(np.float32)
        swv = np.zeros((h, w), dtype=np.float32)
        sw = np.zeros((h, w), dtype=np.float32)
        for (dx, dy), wi in zip(offs, k):
            px, py = xs + dx, ys + dy
            ok = (px >= 0) & (px < w) & (py >= 0) & (py < h)
            s = v[np.clip(py, 0, h - 1), np.clip(px, 0, w - 1)]
            swv = np.where(ok, swv + np.float32(wi) * s, swv).astype(np.float32)
            sw = np.where(ok, sw + np.float32(wi), sw).astype(np.float32)
        with np.errstate(divide="ignore", invalid="ignore"):
            q = np.where(sw != 0, swv / np.where(sw != 0, sw, np.float32(1)), np.float32(0))
        out[:, :, c] = np.clip(np.trunc(q), 0, MAXV[t]).astype(img.dtype)
    return out


def radial(img, t, angle, quality, cx, cy, flags):
    h, w, ch = img.shape
    out = img.copy()
    tq = quality if quality == quality else 0.001
    tq = min(max(tq, 0.001), 1.0)
    R = max(math.hypot(0 - cx, 0 - cy), math.hypot(w - 1 - cx, 0 - cy), math.hypot(0 - cx, h - 1 - cy),
            math.hypot(w - 1 - cx, h - 1 - cy))
    if R * R < 0.5:
        return out
    theta1 = math.acos((2 * R * R - 2) / (2 * R * R))
    n = 2 if theta1 == 0 else math.trunc(math.trunc(angle / theta1) * tq)
    if n < 2:
        n = 2
    step = angle / (n - 1)
    phis = [k * step - angle / 2 for k in range(n)]
    cs = [math.cos(p) for p in phis]
    sn = [math.sin(p) for p in phis]
    kern = list(gaussian_kernel((n - 1) * 0.5 / 2.5))
    kern = [float(v) for v in kern] + [0.0] * max(0, n - len(kern))
    if flags & 0x1000:
        kern = [1.0] * n
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, y - cy
            r = math.sqrt(dx * dx + dy * dy)
            if r == 0:
                continue
            s = math.trunc(R / r)
            s = 1 if s == 0 else s
            s = n - 1 if s >= n else s
            samples = []
            for k in range(0, n, s):
                xs = math.trunc(cx + dx * cs[k] - dy * sn[k])
                ys = math.trunc(cy + dx * sn[k] + dy * cs[k])
                if 0 <= xs < w and 0 <= ys < h:
                    samples.append((kern[k], xs, ys))
            for c in range(ch):
                swv = 0.0
                sw = 0.0
                for wk, xs, ys in samples:
                    swv += wk * float(img[ys, xs, c])
                    sw += wk
                if sw > 0:
                    out[y, x, c] = min(math.trunc(swv / sw), MAXV[t])
    return out


def zoom(img, t, amount, cx, cy, flags):
    h, w, ch = img.shape
    out = img.copy()
    kern = gaussian_kernel(20.0)
    half = len(kern) // 2
    for y in range(h):
        for x in range(w):
            bx = (x - cx + 1) * amount
            by = (y - cy + 1) * amount
            d = math.sqrt(bx * bx + by * by)
            n = math.trunc(d)
            if n <= 0:
                continue
            ux, uy = bx / d, by / d
            pts = []
            for k in range(n):
                px = math.trunc(x - k * ux)
                py = math.trunc(y - k * uy)
                if 0 <= px < w and 0 <= py < h:
                    wk = 1.0 if flags & 0x1000 else float(kern[half + math.trunc(k * half / d)])
                    pts.append((wk, px, py))
            for c in range(ch):
                if not (flags >> c) & 1:
                    continue
                s = 0.0
                sw = 0.0
                for wk, px, py in pts:
                    s += wk * float(img[py, px, c])
                    sw += wk
                if s != 0:
                    out[y, x, c] = min(math.trunc(s / sw), MAXV[t])
    return out


# ---- Bilateral filter.

def bilateral_weight(x, s, kind):
    if kind == 1:
        return 1 - x / s if x <= s else 0.0
    if kind == 2:
        return math.cos(math.acos(-1.0) * x / (2 * s)) if x <= s else 0.0
    if kind == 3:
        return 1 / s if x <= s else 0.0
    return math.exp(-x * x / (2 * s * s))


def bilateral(img, t, window, kind, s, flags):
    h, w, ch = img.shape
    out = img.copy()
    k = window + 1 if window % 2 == 0 else window
    hh = k // 2
    mx = int(MAXV[t])
    rng = np.array([bilateral_weight(abs(d), s, kind) for d in range(-mx, mx + 1)], dtype=np.float64)
    sep = bool(flags & 0x100)
    for c in range(ch):
        if not (flags >> c) & 1:
            continue
        v = img[:, :, c].astype(np.int64)
        if sep:
            sp = [bilateral_weight(float(abs(i)), s, kind) for i in range(-hh, hh + 1)]
            sp[hh] *= 20.0
            cur = v
            for axis in (1, 0):
                res = np.zeros((h, w), dtype=np.int64)
                sw = np.zeros((h, w))
                swv = np.zeros((h, w))
                for i in range(-hh, hh + 1):
                    shifted = np.roll(cur, -i, axis=axis)
                    idx = (np.arange(w) if axis == 1 else np.arange(h)) + i
                    ok = (idx >= 0) & (idx < (w if axis == 1 else h))
                    ok = ok[None, :] if axis == 1 else ok[:, None]
                    wt = rng[mx + cur - shifted] * sp[i + hh]
                    sw = sw + np.where(ok, wt, 0.0)
                    swv = swv + np.where(ok, wt * shifted, 0.0)
                with np.errstate(divide="ignore", invalid="ignore"):
                    res = np.where(sw > 0, np.trunc(swv / np.where(sw > 0, sw, 1.0) + 0.5), cur)
                cur = res.astype(np.int64)
            out[:, :, c] = cur.astype(img.dtype)
        else:
            sw = np.zeros((h, w))
            swv = np.zeros((h, w))
            for j in range(-hh, hh + 1):
                for i in range(-hh, hh + 1):
                    spw = bilateral_weight(math.sqrt(i * i + j * j), s, kind) * (20.0 if i == 0 and j == 0 else 1.0)
                    sh = np.roll(np.roll(v, -j, axis=0), -i, axis=1)
                    ok = (((np.arange(h) + j >= 0) & (np.arange(h) + j < h))[:, None]
                          & ((np.arange(w) + i >= 0) & (np.arange(w) + i < w))[None, :])
                    wt = rng[mx + v - sh] * spw
                    sw = sw + np.where(ok, wt, 0.0)
                    swv = swv + np.where(ok, wt * sh, 0.0)
            with np.errstate(divide="ignore", invalid="ignore"):
                res = np.where(sw > 0, np.trunc(swv / np.where(sw > 0, sw, 1.0) + 0.5), v)
            out[:, :, c] = res.astype(img.dtype)
    return out


def run(case):
    t = case["type"]
    h, w, ch = case["height"], case["width"], case["channels"]
    img = np.fromfile(case["src"], dtype=DTYPES[t]).reshape(h, w, ch)
    op = case["op"]
    if op == "kernel":
        out = blur_kernel(img, t, case["sigma"], case["flags"])
    elif op == "deriche":
        out = blur_deriche(img, t, case["sigmaX"], case["sigmaY"], case["mask"])
    elif op == "box":
        out = blur_box(img, t, case["sigmaX"], case["sigmaY"], case["mask"])
    elif op == "gaussian":
        out, _ = blur_gaussian(img, t, case["sigmaX"], case["sigmaY"], case["flags"])
    elif op == "scipy_gaussian":
        from scipy import ndimage
        out = ndimage.gaussian_filter(img.astype(np.float64), (case["sigmaY"], case["sigmaX"], 0), mode="nearest")
    elif op == "cv2_gaussian":
        import cv2
        kx = 2 * math.ceil(3 * case["sigmaX"]) + 1
        ky = 2 * math.ceil(3 * case["sigmaY"]) + 1
        out = cv2.GaussianBlur(img.astype(np.float64), (kx, ky), case["sigmaX"], sigmaY=case["sigmaY"],
                               borderType=cv2.BORDER_REPLICATE).reshape(h, w, ch)
    elif op == "scipy_box":
        from scipy import ndimage
        out = img.astype(np.float64)
        wx, wy = box_sizes(case["sigmaX"]), box_sizes(case["sigmaY"])
        for k in range(3):
            out = ndimage.uniform_filter1d(out, wx[k], axis=1, mode="nearest")
            out = ndimage.uniform_filter1d(out, wy[k], axis=0, mode="nearest")
    elif op == "unsharp":
        out = unsharp(img, t, case["threshold"], case["amount"], case["sigma"], case["flags"])
    elif op == "motion":
        out = motion(img, t, case["angle"], case["sigma"], case["flags"])
    elif op == "radial":
        out = radial(img, t, case["angle"], case["quality"], case["cx"], case["cy"], case["flags"])
    elif op == "zoom":
        out = zoom(img, t, case["amount"], case["cx"], case["cy"], case["flags"])
    elif op == "bilateral":
        out = bilateral(img, t, case["window"], case["kind"], case["s"], case["flags"])
    elif op == "cv2_bilateral":
        import cv2
        out = cv2.bilateralFilter(img, case["window"], case["s"], case["s"],
                                  borderType=cv2.BORDER_REPLICATE).reshape(h, w, ch)
    else:
        raise SystemExit("unknown operation " + op)
    out = np.ascontiguousarray(out)
    if out.dtype != img.dtype:
        out = out.astype(np.float64)
        out.tofile(case["ref"])
    else:
        out.tofile(case["ref"])


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        run(case)


if __name__ == "__main__":
    main()
