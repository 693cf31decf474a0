#!/usr/bin/python3
"""Reference values of the FFT tests, worked out with numpy and skimage.

Usage: fft_reference.py DIR. DIR/cases.txt holds one case a line, "id kind
args..."; each case reads DIR/id.in and writes DIR/id.out:
  fft2 W H                 u8 image H x W -> complex128 grid, norm="forward"
  filter W H K p0 p1 p2 p3 complex128 grid -> the grid after frequency filter K
  shift W H                two u8 images H x W -> float64 (row, column) shift
                           of skimage's phase_cross_correlation(first, second)
"""
import os
import sys

import numpy as np


def distances_squared(w, h):
    """r^2 of every cell: frequencies above half a size count from the far end."""
    x = np.arange(w)
    y = np.arange(h)
    dx = np.where(x <= w // 2, x, w - x).astype(np.float64)
    dy = np.where(y <= h // 2, y, h - y).astype(np.float64)
    return dy[:, None] ** 2 + dx[None, :] ** 2


def gain(kind, r2, p):
    """H of each cell (NaN where the cell is left unchanged)."""
    p0, p1, p2, p3 = p
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        r = np.sqrt(r2)
        if kind == 0:
            return np.ones_like(r2)
        if kind == 1:
            return np.where(r2 > p0 * p0, 0.0, 1.0)
        if kind == 2:
            return np.where(r2 < p0 * p0, 0.0, 1.0)
        if kind == 3:
            return np.where((r2 < p0 * p0) | (r2 > p1 * p1), 0.0, 1.0)
        if kind == 15:
            return p1 + (p2 - p1) * (1 - np.exp(-p3 * r2 / (p0 * p0)))
        table = {
            4: lambda: (1 / r2) ** p0,
            5: lambda: 1 / (1 + (r / p0) ** (2 * p1)),
            6: lambda: 1 / (1 + (p0 / r) ** (2 * p1)),
            7: lambda: np.exp(-r2 / (2 * p0 * p0)),
            8: lambda: 1 - np.exp(-r2 / (2 * p0 * p0)),
            9: lambda: p1 + p2 / (1 + (p0 / r) ** (2 * p1)),
            10: lambda: p1 + p2 * (1 - np.exp(-r2 / (2 * p0 * p0))),
        }
        h = table[kind]()
        h[r2 == 0] = 1.0  # the zero frequency is kept
        return h


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as cases:
        for line in cases:
            fields = line.split()
            if not fields:
                continue
            case, kind, w, h = fields[0], fields[1], int(fields[2]), int(fields[3])
            data = open(os.path.join(folder, case + ".in"), "rb").read()
            if kind == "fft2":
                image = np.frombuffer(data, np.uint8).reshape(h, w).astype(np.float64)
                out = np.fft.fft2(image, norm="forward").astype(np.complex128)
            elif kind == "filter":
                grid = np.frombuffer(data, np.complex128).reshape(h, w)
                out = grid * gain(int(fields[4]), distances_squared(w, h), [float(v) for v in fields[5:9]])
            elif kind == "shift":
                from skimage.registration import phase_cross_correlation
                images = np.frombuffer(data, np.uint8).reshape(2, h, w).astype(np.float64)
                shift = phase_cross_correlation(images[0], images[1])[0]
                out = np.asarray(shift, np.float64)
            else:
                raise SystemExit("unknown case kind " + kind)
            out.tofile(os.path.join(folder, case + ".out"))


if __name__ == "__main__":
    main()
