#!/usr/bin/python3
"""Reference regions for the flood-fill and colour-match tests, worked out
with OpenCV, scikit-image and scipy rather than our own code.

Usage: flood_reference.py --batch LIST. Each line of LIST is one job; the
input file holds the packed image, the output file receives one byte per
pixel, 1 inside the seed's 4-connected region and 0 elsewhere.

  cv8   W H SX SY TOL IN OUT       1 byte, like the seed, |p - s| < TOL
                                   (cv2.floodFill, fixed range TOL - 1)
  sk8   W H SX SY TOL IN OUT       the same through skimage.segmentation.flood
  label W H CH SX SY MODE TOL COLOUR IN OUT
                                   the seed's component (scipy.ndimage.label)
                                   of the pixels taken by the rule of MODE
  hsv   W H SX SY MODE TH TS TV H S V IN OUT
                                   HSV doubles, the rule of the HSV floods
"""
import sys

import numpy as np
from scipy import ndimage


def component(taken, sx, sy):
    out = np.zeros(taken.shape, np.uint8)
    if not taken[sy, sx]:
        return out
    labels, _ = ndimage.label(taken)  # the default structure is 4-connected
    out[labels == labels[sy, sx]] = 1
    return out


def like_colour(img, ref, tol):
    d = img.astype(np.int64) - np.array(ref, np.int64)
    near = (d * d).sum(axis=2) <= tol
    equal = (d == 0).all(axis=2)
    return equal if tol == 0 else (near | equal)


def job(args):
    kind = args[0]
    if kind in ("cv8", "sk8"):
        w, h, sx, sy, tol = map(int, args[1:6])
        img = np.fromfile(args[6], np.uint8).reshape(h, w)
        if kind == "cv8":
            import cv2
            mask = np.zeros((h + 2, w + 2), np.uint8)
            diff = max(tol - 1, 0)
            flags = 4 | cv2.FLOODFILL_FIXED_RANGE | cv2.FLOODFILL_MASK_ONLY | (1 << 8)
            cv2.floodFill(img.copy(), mask, (sx, sy), 0, diff, diff, flags)
            out = mask[1:-1, 1:-1]
        else:
            from skimage.segmentation import flood
            out = flood(img, (sy, sx), connectivity=1, tolerance=max(tol - 1, 0)).astype(np.uint8)
        out.astype(np.uint8).tofile(args[7])
    elif kind == "label":
        w, h, ch, sx, sy, mode, tol, colour = map(int, args[1:9])
        img = np.fromfile(args[9], np.uint8).reshape(h, w, ch)
        if ch == 1:
            p = img[:, :, 0].astype(np.int64)
            if mode == 1:
                s = p[sy, sx]
                taken = (p == s) if tol == 0 else (np.abs(p - s) < tol)
            else:
                c = colour & 0xFF
                taken = (p != c) if tol == 0 else (np.abs(p - c) > tol)
        else:
            rgb = img[:, :, :3]
            if mode == 1:
                taken = like_colour(rgb, rgb[sy, sx], tol)
            else:
                ref = [colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF]
                taken = ~like_colour(rgb, ref, tol)
                if tol == 0 and (colour >> 24):
                    taken[:] = True  # a fourth byte never matches three bytes read
        component(taken, sx, sy).tofile(args[10])
    elif kind == "hsv":
        w, h, sx, sy, mode = map(int, args[1:6])
        th, ts, tv, rh, rs, rv = map(float, args[6:12])
        img = np.fromfile(args[12], np.float64).reshape(h, w, 3)
        if mode == 1:
            rh, rs, rv = img[sy, sx]
        with np.errstate(invalid="ignore"):
            dh = np.abs(img[:, :, 0] - rh)
            wrap = np.where(img[:, :, 0] <= 180, 360 - rh + img[:, :, 0], 360 - img[:, :, 0] + rh)
            dh = np.where(dh > 180, wrap, dh)
            if th == 0 and ts == 0 and tv == 0:
                test = (img[:, :, 0] == rh) & (img[:, :, 1] == rs) & (img[:, :, 2] == rv)
            else:
                test = (dh <= th) & (np.abs(img[:, :, 1] - rs) <= ts) & (np.abs(img[:, :, 2] - rv) <= tv)
        taken = test if mode == 1 else ~test
        component(taken, sx, sy).tofile(args[13])
    else:
        raise SystemExit("unknown job " + kind)


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "--batch":
        raise SystemExit(__doc__)
    with open(sys.argv[2]) as f:
        for line in f:
            if line.strip():
                job(line.split())


if __name__ == "__main__":
    main()
