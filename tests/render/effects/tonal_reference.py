#!/usr/bin/python3
"""Numpy reference of the tonal effects, written from their formulas.

Usage: tonal_reference.py cases.json. Each case names an "op", its arguments
and the image size, a "src" file of packed pixels (rows width * bpp bytes)
and a "ref" file the result is written to (the same layout).
"""
import json
import math
import sys

import numpy as np


def tdiv(a, b):
    """Integer division truncated toward zero, elementwise."""
    a = np.asarray(a, dtype=np.int64)
    return np.sign(a) * (np.abs(a) // b)


def clamp_byte(v):
    return np.clip(v, 0, 255).astype(np.uint8)


def balance(img, c):
    m = [max(-128, min(128, v)) for v in c["midtone"]]
    s = [max(-128, min(128, v)) for v in c["shadow"]]
    h = [max(-128, min(128, v)) for v in c["highlight"]]
    if min(s) < 0:
        low = min(s)
        s = [v - low for v in s]
    if min(h) < 0:
        low = min(h)
        h = [v - low for v in h]
    mw = [m[0] - m[1] - m[2], m[1] - m[2] - m[0], m[2] - m[1] - m[0]]
    sw = [s[1] + s[2], s[0] + s[2], s[0] + s[1]]
    i = np.arange(256, dtype=np.int64)
    w = 128 - np.abs(128 - i)
    dark = -8 * w * c["darkening"]
    tables = [clamp_byte(i + tdiv(mw[k] * w - sw[k] * (255 - i) + dark + h[k] * i, 255)) for k in range(3)]
    if c["flags"] & 1:
        tables = tables[::-1]
    out = img.copy()
    for k in range(3):
        out[..., k] = tables[k][img[..., k]]
    return out


def tint(img, c):
    out = img.copy()
    ri, bi = (2, 0) if c["flags"] & 1 else (0, 2)
    r = img[..., ri].astype(np.int64)
    g = img[..., 1].astype(np.int64)
    b = img[..., bi].astype(np.int64)
    theta = c["angle"] * math.acos(-1.0) / 180.0
    cc = math.cos(theta) * 256.0
    ss = math.sin(theta) * 256.0
    y = tdiv(30 * r + 59 * g + 11 * b, 100)
    ii = tdiv(70 * r - 59 * g - 11 * b, 100)
    q = tdiv(89 * b - 30 * r - 59 * g, 100)
    q2 = np.trunc((q * cc - ii * ss) * (1.0 / 256.0)).astype(np.int64)
    i2 = np.trunc((ii * cc + q * ss) * (1.0 / 256.0)).astype(np.int64)
    g2 = np.trunc((-19 * q2 - 51 * i2) / 100.0).astype(np.int64)
    out[..., ri] = clamp_byte(i2 + y)
    out[..., 1] = clamp_byte(g2 + y)
    out[..., bi] = clamp_byte(q2 + y)
    return out


def rgb_to_hsv(r, g, b):
    hi, lo = max(r, g, b), min(r, g, b)
    if hi == 0:
        return 0.0, 0.0, hi
    s = (hi - lo) / hi
    if hi == lo:
        return 0.0, s, hi
    d = hi - lo
    if r == hi:
        h = (g - b) / d
    elif g == hi:
        h = (b - r) / d + 2.0
    else:
        h = (r - g) / d + 4.0
    h *= 60.0
    if h < 0:
        h += 360.0
    return h, s, hi


def hsv_to_rgb(h, s, v):
    if s == 0:
        return v, v, v
    i = int(h / 60.0)
    f = h / 60.0 - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]


def colour_rgb(colour, flags, scale):
    lo, mid, hi = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
    r, b = (hi, lo) if flags & 1 else (lo, hi)
    return r * scale, mid * scale, b * scale


def trunc_byte(v):
    return max(0, min(255, int(v)))


def duotone(img, c):
    hue = rgb_to_hsv(*colour_rgb(c["colour"], c["flags"], 1.0 / 256.0))[0]
    table = np.zeros((256, 3), dtype=np.uint8)
    for grey in range(256):
        g = grey / 256.0
        table[grey] = [trunc_byte(x * 256.0) for x in hsv_to_rgb(hue, 1.0 - g, g)]
    i = img.astype(np.int64)
    grey = (306 * i[..., 0] + 601 * i[..., 1] + 117 * i[..., 2]) >> 10
    out = img.copy()
    out[..., :3] = table[grey]
    return out


def grey_tint(img, c):
    h, s, _ = rgb_to_hsv(*colour_rgb(c["colour"], c["flags"], 1.0))
    table = np.array([[trunc_byte(x) for x in hsv_to_rgb(h, s, float(v))] for v in range(256)], dtype=np.uint8)
    step = c["step"]
    out = np.full(img.shape[:2] + (step,), 0x5A, dtype=np.uint8)
    out[..., :3] = table[img[..., 0]]
    return out


def stretch_table(counts, low_pct, high_pct):
    lo = min(max(low_pct, 0.0), 100.0) / 100.0
    hi = min(max(high_pct, 0.0), 100.0) / 100.0
    n = float(counts.sum())
    cut_low, cut_high = int(n * lo), int(n * (1.0 - hi))
    low = high = -1
    cum = 0
    for i in range(256):
        cum += int(counts[i])
        if low < 0 and cum >= cut_low:
            low = i
            continue
        if cum >= cut_high:
            high = i
            break
    low, high = max(0, min(255, low)), max(0, min(255, high))
    low = min(low, high)
    scale = 255 / float(high - low) if high != low else 0.0
    table = np.zeros(256, dtype=np.uint8)
    for i in range(256):
        if hi == 1.0:
            table[i] = 255
        elif lo == 1.0:
            table[i] = 0
        else:
            table[i] = max(0, min(255, math.trunc((i - low) * scale)))
    return table


def equalize_table(counts, low, high):
    if low > high:
        low, high = high, low
    kept = np.array([counts[i] if low <= i <= high else 0 for i in range(256)], dtype=np.int64)
    count = int(kept.sum())
    scale = 255 / float(count) if count else 0.0
    cum = np.cumsum(kept)
    return np.array([i if (i < low or i > high) else (int(float(cum[i]) * scale) & 0xFF if count else 0)
                     for i in range(256)], dtype=np.uint8)


def auto_brightness(img, c):
    i = img.astype(np.int64)
    grey = ((306 * i[..., 0] + 601 * i[..., 1] + 117 * i[..., 2]) >> 10).astype(np.uint8)
    counts = np.bincount(grey.ravel(), minlength=256)
    if c["method"] == 1:
        table = equalize_table(counts, c["low"], c["high"])
    else:
        low, high = min(c["low"], 255), min(c["high"], 255)
        table = stretch_table(counts, low * 100.0 / 255.0, (255.0 - high) * 100.0 / 255.0)
    plane = table[grey].astype(np.int64)
    luma = np.trunc(0.587 * i[..., 1] + 0.299 * i[..., 0] + 0.114 * i[..., 2]).astype(np.int64)
    d = luma - plane
    out = img.copy()
    for k in range(3):
        out[..., k] = clamp_byte(i[..., k] - d)
    return out


OPS = {"balance": balance, "tint": tint, "duotone": duotone, "greytint": grey_tint, "autobright": auto_brightness}


def main():
    for c in json.load(open(sys.argv[1])):
        bpp = c["bpp"]
        img = np.fromfile(c["src"], dtype=np.uint8).reshape(c["height"], c["width"], bpp)
        OPS[c["op"]](img, c).tofile(c["ref"])


if __name__ == "__main__":
    main()
