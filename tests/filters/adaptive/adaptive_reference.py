#!/usr/bin/python3
"""Reference results of adaptive_reference_test.cpp, written with numpy from
the formulas of each filter.

Usage: adaptive_reference.py cases.json

Each case names its operation ("unsharp", "dwmtm", "decompose",
"recompose", "denoise", "localstats"), sample type, size and the raw source
and result files. Destinations start filled with the case's "fill" value, so
samples a filter leaves alone are known. The float transforms keep float32
arithmetic in the order the filters use, so their results agree to the bit
(the denoise thresholds may differ in the last place of exp).
"""
import json
import math
import sys

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

TYPES = {"u8": (np.uint8, 255), "u16": (np.uint16, 65535), "f32": (np.float32, None)}

# Direction kernels, 3 x 3 row by row.
LEFT = [[0, 0, 0], [-2, 2, 0], [0, 0, 0]]
RIGHT = [[0, 0, 0], [0, 2, -2], [0, 0, 0]]
TOP = [[0, -2, 0], [0, 2, 0], [0, 0, 0]]
BOTTOM = [[0, 0, 0], [0, 2, 0], [0, -2, 0]]
TOP_LEFT = [[-1, 0, 0], [0, 1, 0], [0, 0, 0]]
TOP_RIGHT = [[0, 0, -1], [0, 1, 0], [0, 0, 0]]
BOTTOM_LEFT = [[0, 0, 0], [0, 1, 0], [-1, 0, 0]]
BOTTOM_RIGHT = [[0, 0, 0], [0, 1, 0], [0, 0, -1]]


def response(img, kernel, top):
    """half + (correlation limited to +-top) / 2, limited to 0 .. top, truncated."""
    h, w, _ = img.shape
    pad = np.pad(img.astype(np.float64), ((1, 1), (1, 1), (0, 0)), mode="edge")
    s = np.zeros(img.shape)
    for j in range(3):
        for i in range(3):
            if kernel[j][i]:
                s = s + kernel[j][i] * pad[j:j + h, i:i + w]
    v = (top // 2) + np.clip(s, -top, top) * 0.5
    return np.trunc(np.clip(v, 0, top)).astype(np.int64)


def unsharp(case, img, top):
    half = top // 2
    mode = case["mode"]
    dst = np.full(img.shape, case["fill"], dtype=np.int64)
    p = response(img, LEFT, top)
    if mode == 0:
        others = [RIGHT]
    elif mode == 1:
        others = [TOP, RIGHT, BOTTOM]
    else:
        others = [TOP_LEFT, TOP, TOP_RIGHT, RIGHT, BOTTOM_RIGHT, BOTTOM, BOTTOM_LEFT]
    for kernel in others:
        q = response(img, kernel, top)
        if mode == 0:
            dst = q.copy()
        p = np.clip(p + q - half, 0, top)
    t = min(case["threshold"], top)
    e = p - half
    pushed = np.clip(img + np.trunc(e * case["amount"]).astype(np.int64), 0, top)
    result = np.where(np.abs(e) > t, pushed, img)
    for c in range(img.shape[2]):
        if c == 3 and case["flags"] & 4:
            continue
        dst[:, :, c] = result[:, :, c]
    return dst


def dwmtm(case, img):
    h, w, ch = img.shape
    dst = np.full(img.shape, case["fill"], dtype=np.int64)
    if h < 5 or w < 5:  # rows 2 .. h - 3 and columns 2 .. w - 3 are empty
        return dst
    q = case["a"] * case["b"]
    data = img.astype(np.float64)
    for c in range(ch):
        if not (case["mask"] >> c) & 1:
            continue
        plane = data[:, :, c]
        near = sliding_window_view(plane, (3, 3))[1:-1, 1:-1]  # centred on 2 .. size - 3
        m = np.median(near.reshape(near.shape[0], near.shape[1], 9), axis=2)
        wide = sliding_window_view(plane, (5, 5))
        inside = (wide >= (m - q)[:, :, None, None]) & (wide <= (m + q)[:, :, None, None])
        total = np.where(inside, wide, 0.0).sum(axis=(2, 3))
        count = inside.sum(axis=(2, 3))
        dst[2:h - 2, 2:w - 2, c] = np.trunc(total / count).astype(np.int64)
    return dst


F2, F025 = np.float32(2), np.float32(0.25)


def mirror(idx, n):
    idx = np.abs(idx)
    return np.where(idx > n - 1, 2 * (n - 1) - idx, idx)


def smooth(s, d):
    h, w = s.shape
    x = np.arange(w)
    rows = ((F2 * s + s[:, mirror(x - d, w)]) + s[:, mirror(x + d, w)]) * F025
    y = np.arange(h)
    return ((F2 * rows + rows[mirror(y - d, h), :]) + rows[mirror(y + d, h), :]) * F025


def to_sample(v, is8):
    if not is8:
        return v.astype(np.float32)
    return np.trunc(np.clip(v, np.float32(0), np.float32(255))).astype(np.uint8)


def decompose(case, img):
    is8 = img.dtype == np.uint8
    s = img.astype(np.float32)
    planes = []
    for j in range(case["levels"]):
        n = smooth(s, 2 ** j)
        detail = s - n
        planes.append(to_sample(np.float32(127) + detail if is8 else detail, is8))
        s = n
    planes.append(to_sample(s, is8))
    return np.stack(planes)


def recompose(case, planes):
    is8 = planes.dtype == np.uint8
    total = np.zeros(planes.shape[1:], dtype=np.float32)
    for i in reversed(range(planes.shape[0])):
        total = total + planes[i].astype(np.float32)
    if is8:
        total = total - np.float32(127 * (planes.shape[0] - 1))
    return to_sample(total, is8)


def denoise_plane(plane, noise, decay, is8):
    s = plane.astype(np.float32)
    total = None
    for j in range(7):
        arg = np.float32(np.float32(-2.5) * decay) * np.float32(np.sqrt(np.float32(j + 1)) - np.float32(1))
        t = np.float32(np.float32(noise * np.float32(0.8002)) * np.float32(math.exp(float(arg))))
        n = smooth(s, 2 ** j)
        w = s - n
        shrunk = np.where(w > t, w - t, np.where(w < -t, w + t, np.float32(0))).astype(np.float32)
        total = shrunk if total is None else total + shrunk
        s = n
    return to_sample(total + s, is8)


def denoise(case, img):
    is8 = img.dtype == np.uint8
    noise, decay = np.float32(case["noise"]), np.float32(case["decay"])
    out = img.copy()
    for c in range(img.shape[2]):
        if img.shape[2] == 1 or (case["mask"] >> c) & 1:
            out[:, :, c] = denoise_plane(img[:, :, c], noise, decay, is8)
    return out


def localstats(case, img, top):
    h, w, ch = img.shape
    k = case["k"] + 1 if case["k"] % 2 == 0 else case["k"]
    r = k // 2
    n = float(k) * float(k)
    dst = np.full(img.shape, case["fill"], dtype=np.int64)
    pad = np.pad(img.astype(np.float64), ((r, r), (r, r), (0, 0)), mode="edge")
    windows = [pad[j:j + h, i:i + w] for j in range(k) for i in range(k)]
    total = np.zeros(img.shape)
    for v in windows:
        total = total + v
    mean = total / n
    squares = np.zeros(img.shape)
    for v in windows:
        squares = squares + (v - mean) * (v - mean)
    dev = np.sqrt(squares / n)
    for c in range(ch):
        if not (case["mask"] >> c) & 1:
            continue
        bound = case["meanFactor"] * case["means"][c]
        ok_mean = mean[:, :, c] <= bound if case["flags"] & 0x100 else mean[:, :, c] >= bound
        ok_dev = (case["lowFactor"] * case["devs"][c] <= dev[:, :, c]) & (dev[:, :, c] <= case["highFactor"] * case["devs"][c])
        scaled = np.trunc(np.clip(img[:, :, c].astype(np.float64) * float(case["gain"]), 0, top)).astype(np.int64)
        dst[:, :, c] = np.where(ok_mean & ok_dev, scaled, img[:, :, c])
    return dst


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        dtype, top = TYPES[case["type"]]
        op = case["op"]
        raw = np.fromfile(case["src"], dtype=dtype)
        if op == "recompose":
            planes = raw.reshape(case["count"], case["height"], case["width"])
            recompose(case, planes).tofile(case["ref"])
            continue
        img = raw.reshape(case["height"], case["width"], case["channels"])
        if op == "unsharp":
            out = unsharp(case, img.astype(np.int64), top).astype(dtype)
        elif op == "dwmtm":
            out = dwmtm(case, img).astype(dtype)
        elif op == "decompose":
            out = decompose(case, img[:, :, 0])
        elif op == "denoise":
            out = denoise(case, img)
        elif op == "localstats":
            out = localstats(case, img, top).astype(dtype)
        else:
            raise SystemExit("unknown op " + op)
        out.tofile(case["ref"])


if __name__ == "__main__":
    main()
