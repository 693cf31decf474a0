#!/usr/bin/python3
"""Reference medians for the median tests, worked out with
scipy.ndimage.median_filter (mode='nearest': edges repeated) and, for
8-bit images, cv2.medianBlur (edges replicated).

Usage: median_reference.py MANIFEST
MANIFEST is a JSON list of cases: sample type ("u8", "u16", "f64", or
"bit" for an unpacked 1-bit image of 0 and 1 bytes), width, height,
channels, channel mask, window k (odd) and the raw files "src" (read, C
order, tight rows) and "ref" (written, same layout; channels outside the
mask copied). A case with "cv" also writes cv2.medianBlur's result of the
whole image there.
"""
import json
import sys

import numpy as np
from scipy import ndimage

DTYPES = {"u8": np.uint8, "u16": np.uint16, "f64": np.float64, "bit": np.uint8}


def main():
    cases = json.load(open(sys.argv[1]))
    cv2 = None
    for case in cases:
        t = DTYPES[case["type"]]
        w, h, ch, k = case["width"], case["height"], case["channels"], case["k"]
        img = np.fromfile(case["src"], dtype=t).reshape(h, w, ch)
        ref = img.copy()
        for c in range(ch):
            if case["mask"] >> c & 1:
                ref[:, :, c] = ndimage.median_filter(img[:, :, c], size=k, mode="nearest")
        ref.tofile(case["ref"])
        if "cv" in case:
            if cv2 is None:
                import cv2 as cv2_module
                cv2 = cv2_module
            cv2.medianBlur(img if ch > 1 else img[:, :, 0], k).tofile(case["cv"])


if __name__ == "__main__":
    main()
