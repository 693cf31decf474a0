#!/usr/bin/python3
"""Reference results of the noise and window tests (noise_window_test.cpp).

Usage: noise_reference.py cases.json

Every case names its operation, sample type, size, channel mask and the raw
source and result files. Written from the formulas alone:

noise   the same generator (state = state * 214013 + 2531011, value = bits
        16..30), the draws in the same order and the same libm functions
        (Python's math module), so the result must match sample for sample.
window  numpy.hamming / numpy.hanning and scipy.signal.windows for the other
        four windows; the result file holds the real product
        sample * w(x) * w(y) (the source itself where a channel is not
        selected), so the test can truncate it and know how near an integer
        it lies.
"""
import json
import math
import sys

import numpy as np
import scipy.signal.windows as windows

TYPES = {"u8": (np.uint8, 255), "u16": (np.uint16, 65535)}


class Generator:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def rand(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def noise_draw(case, gen):
    kind, variance, mean = case["kind"], case["variance"], case["mean"]
    pi = math.acos(-1.0)
    if kind in (0, 1):
        u = 1.0 - gen.rand() / 32767.1
        theta = gen.rand() * 0.00019175345 - pi
        if kind == 0:
            r = math.sqrt(variance * -2.0 * math.log(u))
            return r * math.cos(theta) + mean
        sigma = math.sqrt(variance * 0.5)
        r = math.sqrt(sigma * -2.0 * math.log(u))
        a, b = r * math.cos(theta), r * math.sin(theta)
        return a * a + b * b
    if kind == 2:
        u = 1.0 - gen.rand() / 32767.1
        return math.sqrt(variance * 2.3299 * -2.0 * math.log(u))
    s = math.sqrt(variance)
    return gen.rand() * s * 0.0001057192 + mean - s * 1.7320508


def add(v, n, top):
    r = math.trunc(v + n)
    return 0 if r <= 0 else (top if r >= top else r)


def noise(case, img, top):
    h, w, ch = img.shape
    gen = Generator(case["seed"])
    chans = [c for c in range(ch) if (case["mask"] >> c) & 1]
    out = [[[int(v) for v in px] for px in row] for row in img]
    for y in range(h):
        for x in range(w):
            px = out[y][x]
            if case["mono"]:
                n = noise_draw(case, gen)
                for c in chans:
                    px[c] = add(px[c], n, top)
            else:
                for c in chans:
                    px[c] = add(px[c], noise_draw(case, gen), top)
    return np.array(out, dtype=img.dtype)


def window_values(kind, n):
    if kind == 0:
        return np.hamming(n)
    if kind == 1:
        return np.hanning(n)
    if kind == 2:
        return windows.general_cosine(n, [0.4265907136715391, 0.4965606190885641, 0.07684866723989682])
    if kind == 3:
        return windows.general_cosine(n, [0.355768, 0.487396, 0.144232, 0.012604])
    if kind == 4:
        return windows.nuttall(n)  # scipy's Nuttall holds the Blackman-Nuttall terms
    return windows.blackmanharris(n)


def window(case, img):
    h, w, ch = img.shape
    wx = window_values(case["kind"], w)
    wy = window_values(case["kind"], h)
    out = img.astype(np.float64)
    for c in range(ch):
        if (case["mask"] >> (c % 32)) & 1:
            out[:, :, c] = (out[:, :, c] * wx[np.newaxis, :]) * wy[:, np.newaxis]
    return out


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        dtype, top = TYPES[case["type"]]
        shape = (case["height"], case["width"], case["channels"])
        img = np.fromfile(case["src"], dtype=dtype).reshape(shape)
        if case["op"] == "noise":
            out = noise(case, img, top)
        elif case["op"] == "window":
            out = window(case, img)
        else:
            raise SystemExit("unknown op " + case["op"])
        out.tofile(case["ref"])


if __name__ == "__main__":
    main()
