#!/usr/bin/python3
"""Reference results of the window filters, the convolution, blur and
sharpen, worked out with scipy.ndimage and OpenCV (edges repeated:
mode='nearest', BORDER_REPLICATE) plus the integer truncations the library
applies.

Usage: filter_reference.py MANIFEST
MANIFEST is a JSON list of cases; each names its operation, sample type,
size, parameters and two raw files: "src" (read, C order, tight rows) and
"ref" (written, same layout). Only the channels in the case's mask are
worked out; the others are copied from the source.
"""
import json
import math
import sys

import cv2
import numpy as np
from scipy import ndimage

DTYPES = {"u8": np.uint8, "u16": np.uint16, "f32": np.float32, "f64": np.float64}
MAX = {"u8": 255.0, "u16": 65535.0, "f32": float(np.finfo(np.float32).max), "f64": float(np.finfo(np.float64).max)}
MIN = {"u8": 0.0, "u16": 0.0, "f32": float(np.finfo(np.float32).tiny), "f64": float(np.finfo(np.float64).tiny)}


def is_real(t):
    return t in ("f32", "f64")


def trunc_div(a, b):
    """Integer division truncating toward zero (as C does)."""
    q = np.abs(a) // b
    return np.where(a < 0, -q, q)


def clamp(v, low, high):
    """The library's clamp: low at or below low (and for NaN), then high."""
    v = np.where(v > low, v, low)
    return np.where(v < high, v, high)


def trunc_i32(v):
    v = np.nan_to_num(v, nan=0.0, posinf=2147483647.0, neginf=-2147483648.0)
    return np.trunc(np.clip(v, -2147483648.0, 2147483647.0))


def window_sum(plane, k):
    """Exact sum of the k x k window (edges repeated)."""
    return cv2.boxFilter(plane.astype(np.float64), cv2.CV_64F, (k, k), normalize=False,
                         borderType=cv2.BORDER_REPLICATE)


def mean_filter(plane, k, t):
    h = k // 2
    if not is_real(t):
        s = np.rint(window_sum(plane, k)).astype(np.int64)
        return trunc_div(trunc_div(s, k), k)
    # Real samples: each column sum runs over the window's rows from the top;
    # at each step the sum is converted to the sample type, the sample added
    # and the result truncated to an integer.
    st = DTYPES[t]
    padded = np.pad(plane, ((h, h), (0, 0)), mode="edge")
    rows = plane.shape[0]
    cs = np.zeros(plane.shape, dtype=np.int64)
    for r in range(k):
        cs = np.trunc((cs.astype(st) + padded[r:r + rows, :]).astype(np.float64)).astype(np.int64)
    cp = np.pad(cs, ((0, 0), (h, h)), mode="edge")
    s = sum(cp[:, d:d + plane.shape[1]] for d in range(k))
    return trunc_div(trunc_div(s, k), k).astype(np.float64)


def ref_window(plane, k, kind, order, t):
    lo, hi = MIN[t], MAX[t]
    if kind == 0:
        return mean_filter(plane, k, t)
    if kind == 5:
        return np.maximum(ndimage.maximum_filter(plane, size=k, mode="nearest"), DTYPES[t](lo))
    if kind == 6:
        return ndimage.minimum_filter(plane, size=k, mode="nearest")
    if kind == 4:
        mx = np.maximum(ndimage.maximum_filter(plane, size=k, mode="nearest"), DTYPES[t](0))
        mn = np.minimum(ndimage.minimum_filter(plane, size=k, mode="nearest"), DTYPES[t](hi))
        if is_real(t):
            return trunc_i32((mx + mn).astype(np.float64) * 0.5)
        return (mx.astype(np.int64) + mn) // 2
    k2 = float(k) * k
    if kind == 1:
        e = 1.0 / k2

        def geometric(w):
            # Negative samples give NaN, which the clamp takes to the floor.
            with np.errstate(invalid="ignore"):
                return np.prod(np.power(w.astype(np.float64), e))
        g = ndimage.generic_filter(plane.astype(np.float64), geometric, size=k, mode="nearest")
        g = clamp(g, lo, hi)
        return g if is_real(t) else np.trunc(g)
    ints = np.trunc(plane.astype(np.float64)) if is_real(t) else plane.astype(np.float64)
    if kind == 2:
        def harmonic(w):
            if np.any(w == 0):
                return 0.0
            s = 0.0
            for v in w:
                s += 1.0 / v
            return clamp(trunc_i32(k2 / s + 0.5), lo, hi)
        return ndimage.generic_filter(ints, harmonic, size=k, mode="nearest")
    if kind == 3:
        p = float(order)

        def power(w):
            s = 0.0
            for v in w:
                if v == 0 and p < 0:
                    return 0.0
                s += math.pow(v, p)
            if s == 0:
                return clamp(0.0, lo, hi)
            return clamp(trunc_i32(math.pow(s / k2, 1.0 / p)), lo, hi)
        return ndimage.generic_filter(ints, power, size=k, mode="nearest")
    raise ValueError("kind %d" % kind)


def ref_convolve(plane, case, t):
    kernel = np.array(case["kernel"], dtype=np.float64).reshape(case["kh"], case["kw"])
    s = cv2.filter2D(plane.astype(np.float64), cv2.CV_64F, kernel, borderType=cv2.BORDER_REPLICATE)
    f, v = case["factor"], plane.astype(np.float64)
    r = {1: f * s + (1 - f) * v, 2: v - f * s}.get(case["mode"], f * s)
    r = clamp(r, MIN[t], MAX[t])
    return r if is_real(t) else np.trunc(r)


def ref_box(plane, case, t):
    k = case["k"]
    s = np.rint(window_sum(plane, k)).astype(np.int64)
    v = plane.astype(np.int64)
    if case["op"] == "blur":
        a = min(max(case["strength"], 0.0), 1.0)
        mean = (s // (k * k)).astype(np.float64)
        return np.trunc(a * mean + (1.0 - a) * v)
    w = (s - k * k * v).astype(np.float64)
    return np.trunc(clamp(v - case["strength"] * w, 0.0, MAX[t]))


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        t = case["type"]
        h, w, ch = case["height"], case["width"], case["channels"]
        img = np.fromfile(case["src"], dtype=DTYPES[t]).reshape(h, w, ch)
        out = img.astype(np.float64).copy()
        for c in range(ch):
            if not (case["mask"] >> c) & 1:
                continue
            plane = np.ascontiguousarray(img[:, :, c])
            if case["op"] == "filter":
                r = ref_window(plane, case["k"], case["kind"], case.get("order", 0), t)
            elif case["op"] == "convolve":
                r = ref_convolve(plane, case, t)
            else:
                r = ref_box(plane, case, t)
            out[:, :, c] = r
        out.astype(DTYPES[t]).tofile(case["ref"])


if __name__ == "__main__":
    main()
