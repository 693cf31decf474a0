#!/usr/bin/python3
"""Reference values of the colour converters, worked out independently of
the library: colorsys for HSL and HSV, numpy formulas for XYZ, Lab, Luv and
LCH, and OpenCV's cvtColor for JPEG YCbCr. Prints one line per colour of a
grid of byte colours: r g b followed by the three outputs of the mode.

Usage: colour_reference.py hls|hsv|lab-srgb|luv-none|lch-lstar|ycc
"""
import colorsys
import sys

import numpy as np

GRID = [0, 1, 37, 64, 127, 128, 200, 254, 255]
M = np.array([[0.4360747, 0.3850649, 0.1430804],
              [0.2225045, 0.7168786, 0.0606169],
              [0.0139322, 0.0971045, 0.7141733]])
WHITE = np.array([0.950456, 1.0, 1.088754])
EPS = 216.0 / 24389.0
KAPPA = 24389.0 / 27.0


def grid():
    return np.array([[r, g, b] for r in GRID for g in GRID for b in GRID], dtype=np.float64)


def linearise(v, mode):
    s = np.sign(v)
    a = np.abs(v)
    if mode == "srgb":
        out = np.where(a <= 0.04045, a / 12.92, ((a + 0.055) / 1.055) ** 2.4)
    elif mode == "lstar":
        out = np.where(a <= 0.08, a * 2700.0 / 24389.0, ((a + 0.16) / 1.16) ** 3)
    else:
        out = a
    return s * out


def xyz(rgb, mode):
    lin = linearise(rgb / 255.0, mode)
    return np.clip(lin @ M.T, 0.0, 1.0)


def lab(x):
    t = x / WHITE
    f = np.where(t > EPS, np.cbrt(t), (KAPPA * t + 16.0) / 116.0)
    return np.stack([116.0 * f[:, 1] - 16.0, 500.0 * (f[:, 0] - f[:, 1]), 200.0 * (f[:, 1] - f[:, 2])], axis=1)


def luv(x):
    d = x[:, 0] + 15.0 * x[:, 1] + 3.0 * x[:, 2]
    safe = np.where(d > 0, d, 1.0)
    up = np.where(d > 0, 4.0 * x[:, 0] / safe, 0.0)
    vp = np.where(d > 0, 9.0 * x[:, 1] / safe, 0.0)
    yr = x[:, 1] / WHITE[1]
    fy = np.where(yr >= EPS, np.cbrt(yr), 7.787037037037037 * yr + 16.0 / 116.0)
    L = 116.0 * fy - 16.0
    dw = WHITE[0] + 15.0 * WHITE[1] + 3.0 * WHITE[2]
    return np.stack([L, 13.0 * L * (up - 4.0 * WHITE[0] / dw), 13.0 * L * (vp - 9.0 * WHITE[1] / dw)], axis=1)


def lch(v):
    return np.stack([v[:, 0], np.hypot(v[:, 1], v[:, 2]), np.arctan2(v[:, 2], v[:, 1])], axis=1)


def main():
    mode = sys.argv[1]
    rgb = grid()
    if mode == "hls":
        out = []
        for r, g, b in rgb:
            h, l, s = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
            out.append([-1.0 if r == g == b else h * 360.0, s, l])
        out = np.array(out)
    elif mode == "hsv":
        out = []
        for r, g, b in rgb:
            h, s, v = colorsys.rgb_to_hsv(r, g, b)
            out.append([h * 360.0, s, v])
        out = np.array(out)
    elif mode == "lab-srgb":
        out = lab(xyz(rgb, "srgb"))
    elif mode == "luv-none":
        out = luv(xyz(rgb, "none"))
    elif mode == "lch-lstar":
        out = lch(lab(xyz(rgb, "lstar")))
    elif mode == "ycc":
        import cv2  # YCrCb order, float input keeps the unrounded values
        img = rgb.reshape(1, -1, 3).astype(np.float32)
        ycrcb = cv2.cvtColor(img, cv2.COLOR_RGB2YCrCb).reshape(-1, 3).astype(np.float64)
        # OpenCV's float path centres the chroma on 0.5 (its float range).
        out = np.stack([ycrcb[:, 0], ycrcb[:, 2] - 0.5 + 128.0, ycrcb[:, 1] - 0.5 + 128.0], axis=1)
    else:
        sys.exit("unknown mode " + mode)
    for c, o in zip(rgb, out):
        print("%d %d %d %.17g %.17g %.17g" % (c[0], c[1], c[2], o[0], o[1], o[2]))


if __name__ == "__main__":
    main()
