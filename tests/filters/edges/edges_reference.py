#!/usr/bin/python3
"""References of the edge filters: the Sobel magnitude built on OpenCV's
Sobel, an independent numpy port of the Canny detector, and the Canny
detectors of OpenCV and scikit-image for the loose comparisons.

Usage: edges_reference.py MANIFEST
MANIFEST is a JSON list of cases; each names its operation ("op"), the
sample type ("type": u8, u16, f32, f64), "width", "height", "channels", the
operation's parameters and two raw files: "src" (read, C order, tight rows)
and "ref" (written as float64, C order). Operations:
  sobel          plain magnitudes of every channel (cv2.Sobel, ksize 3,
                 BORDER_REPLICATE, then sqrt(gx^2 + gy^2) truncated)
  sobel_colour   one magnitude per pixel from the gradients of channels
                 0-2 summed and divided by 3 (truncated toward zero for
                 integer samples)
  canny          the port (sigma, low, high); with "blurred" the smoothing
                 is 90 x the samples of that 8-bit file instead
  cv2_canny      cv2.GaussianBlur then cv2.Canny (sigma, t1, t2): 0 edge, 255 not
  skimage_canny  skimage.feature.canny (sigma, t1, t2): 0 edge, 255 not
"""
import json
import math
import sys

import numpy as np

DTYPES = {"u8": np.uint8, "u16": np.uint16, "f32": np.float32, "f64": np.float64}
F = np.float32


def load(case):
    raw = np.fromfile(case["src"], dtype=DTYPES[case["type"]])
    return raw.reshape(case["height"], case["width"], case["channels"])


# ---- Sobel

def cv_gradients(plane):
    import cv2
    p = plane.astype(np.float64)
    gx = cv2.Sobel(p, cv2.CV_64F, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE)
    gy = cv2.Sobel(p, cv2.CV_64F, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE)
    return gx, gy


def finish(mag, t):
    if t == "u8":
        return np.minimum(np.trunc(mag), 65535.0)
    if t == "u16":
        return np.minimum(np.trunc(mag), 4294967295.0)
    if t == "f32":
        return np.minimum(mag, float(np.finfo(np.float32).max))
    return mag


def sobel(case):
    img = load(case)
    out = np.zeros(img.shape, dtype=np.float64)
    for c in range(img.shape[2]):
        gx, gy = cv_gradients(img[:, :, c])
        out[:, :, c] = finish(np.sqrt(gx * gx + gy * gy), case["type"])
    return out


def sobel_colour(case):
    img = load(case)
    sx = np.zeros(img.shape[:2])
    sy = np.zeros(img.shape[:2])
    for c in range(3):
        gx, gy = cv_gradients(img[:, :, c])
        sx += gx
        sy += gy
    if case["type"] in ("u8", "u16"):
        sx = np.fix(sx / 3.0)  # the sums are whole numbers: exact truncation toward zero
        sy = np.fix(sy / 3.0)
    else:
        sx = sx / 3.0
        sy = sy / 3.0
    return finish(np.sqrt(sx * sx + sy * sy), case["type"])


# ---- Canny, written from its definition in single precision

def canny_kernel(sigma):
    sigma = float(F(sigma))
    if not sigma > 0:
        return np.array([1.0], dtype=F)
    n = 2 * int(math.ceil(2.5 * sigma)) + 1
    half = n // 2
    taps = [F(2.71828 ** (-0.5 * (i - half) ** 2 / (sigma * sigma)) / (math.sqrt(6.2831853) * sigma))
            for i in range(n)]
    total = F(0)
    for t in taps:
        total = F(total + t)
    return np.array([F(t / total) for t in taps], dtype=F)


def kernel_pass(a, k, axis):
    """Sums of the taps inside the image along the axis and their weights,
    added tap by tap in single precision."""
    a = np.moveaxis(a, axis, -1)
    count = a.shape[-1]
    half = len(k) // 2
    acc = np.zeros(a.shape, dtype=F)
    weight = np.zeros(count, dtype=F)
    idx = np.arange(count)
    for j, kj in enumerate(k):
        at = idx + j - half
        valid = (at >= 0) & (at < count)
        taken = a[..., np.clip(at, 0, count - 1)].astype(F)
        acc = np.where(valid, acc + taken * kj, acc).astype(F)
        weight = np.where(valid, weight + kj, weight).astype(F)
    return np.moveaxis(acc, -1, axis), weight


def canny_smooth(img, sigma):
    k = canny_kernel(sigma)
    h_sum, h_w = kernel_pass(img.astype(F), k, 1)
    plane = (h_sum / h_w[np.newaxis, :]).astype(F)
    v_sum, v_w = kernel_pass(plane, k, 0)
    return np.trunc(v_sum.astype(np.float64) * 90.0 / v_w[:, np.newaxis].astype(np.float64) + 0.5).astype(np.int64)


def canny_port(s, low, high):
    h, w = s.shape
    dx = np.zeros((h, w), dtype=np.int64)
    dy = np.zeros((h, w), dtype=np.int64)
    dx[:, 1:-1] = s[:, 2:] - s[:, :-2]
    dx[:, 0] = s[:, 1] - s[:, 0]
    dx[:, -1] = s[:, -1] - s[:, -2]
    dy[1:-1, :] = s[2:, :] - s[:-2, :]
    dy[0, :] = s[1, :] - s[0, :]
    dy[-1, :] = s[-1, :] - s[-2, :]
    mag = np.trunc(np.sqrt(F(1) * (dx * dx).astype(F) + (dy * dy).astype(F)).astype(F) + F(0.5)).astype(np.int64)

    cand = np.zeros((h, w), dtype=bool)
    if h >= 4 and w >= 4:
        ys = slice(1, h - 2)
        xs = slice(1, w - 2)

        def at(oy, ox):
            return mag[1 + oy:h - 2 + oy, 1 + ox:w - 2 + ox].astype(F)

        m00 = at(0, 0)
        U, D, L, R = at(-1, 0), at(1, 0), at(0, -1), at(0, 1)
        UL, UR, DL, DR = at(-1, -1), at(-1, 1), at(1, -1), at(1, 1)
        gx = dx[ys, xs]
        gy = dy[ys, xs]
        safe = np.where(m00 == 0, F(1), m00)
        xp = (-(gx.astype(F)) / safe).astype(F)
        yp = (gy.astype(F) / safe).astype(F)

        def t(a, b, c, d):
            return ((a - b) * xp + (c - d) * yp).astype(F)

        conds = [
            (gx >= 0) & (gy >= 0) & (gx >= gy),
            (gx >= 0) & (gy >= 0) & (gx < gy),
            (gx >= 0) & (gy < 0) & (gx >= -gy),
            (gx >= 0) & (gy < 0) & (gx < -gy),
            (gx < 0) & (gy >= 0) & (-gx >= gy),
            (gx < 0) & (gy >= 0) & (-gx < gy),
            (gx < 0) & (gy < 0) & (-gx > -gy),
            (gx < 0) & (gy < 0) & (-gx <= -gy),
        ]
        mag1 = np.select(conds, [
            t(m00, L, UL, L), t(U, UL, U, m00), t(m00, L, L, DL), t(D, DL, m00, D),
            t(R, m00, UR, R), t(UR, U, U, m00), t(R, m00, R, DR), t(DR, D, m00, D)])
        mag2 = np.select(conds, [
            t(m00, R, DR, R), t(D, DR, D, m00), t(m00, R, R, UR), t(U, UR, m00, U),
            t(L, m00, DL, L), t(DL, D, D, m00), t(L, m00, L, UL), t(UL, U, m00, U)])
        keep = (m00 != 0) & ~((mag1 > 0) | (mag2 > 0) | (mag2 == 0))
        cand[ys, xs] = keep
    cand[0, :] = cand[-1, :] = False
    cand[:, 0] = cand[:, -1] = False

    vals = mag[cand]
    vals = vals[(vals >= 1) & (vals <= 32767)]
    hist = np.bincount(vals, minlength=32768)
    total = int(vals.size)
    max_mag = int(vals.max()) if total else 0
    high_count = math.trunc(float(F(F(total) * F(high))) + 0.5)
    r = 1
    count = int(hist[1])
    while r < max_mag - 1 and count < high_count:
        r += 1
        count += int(hist[r])
    high_t = r
    low_t = math.trunc(float(F(F(high_t) * F(low))) + 0.5)

    edge = np.zeros((h, w), dtype=bool)
    stack = [(y, x) for y, x in zip(*np.nonzero(cand & (mag >= high_t)))]
    for y, x in stack:
        edge[y, x] = True
    while stack:
        y, x = stack.pop()
        for oy in (-1, 0, 1):
            for ox in (-1, 0, 1):
                ny, nx = y + oy, x + ox
                if cand[ny, nx] and not edge[ny, nx] and mag[ny, nx] > low_t:
                    edge[ny, nx] = True
                    stack.append((ny, nx))
    return np.where(edge, 0.0, 255.0)


def canny(case):
    img = load(case)[:, :, 0]
    if "blurred" in case:
        b = np.fromfile(case["blurred"], dtype=np.uint8).reshape(img.shape)
        s = b.astype(np.int64) * 90
    else:
        s = canny_smooth(img, case["sigma"])
    return canny_port(s, case["low"], case["high"])


def cv2_canny(case):
    import cv2
    img = load(case)[:, :, 0]
    blurred = cv2.GaussianBlur(img, (0, 0), case["sigma"], borderType=cv2.BORDER_REPLICATE)
    e = cv2.Canny(blurred, case["t1"], case["t2"], L2gradient=True)
    return np.where(e > 0, 0.0, 255.0)


def skimage_canny(case):
    from skimage import feature
    img = load(case)[:, :, 0].astype(np.float64)
    e = feature.canny(img, sigma=case["sigma"], low_threshold=case["t1"], high_threshold=case["t2"])
    return np.where(e, 0.0, 255.0)


OPS = {"sobel": sobel, "sobel_colour": sobel_colour, "canny": canny, "cv2_canny": cv2_canny,
       "skimage_canny": skimage_canny}


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        out = OPS[case["op"]](case)
        np.ascontiguousarray(out, dtype=np.float64).tofile(case["ref"])


if __name__ == "__main__":
    main()
