#!/usr/bin/python3
"""Reference results of the 1-bit and gray morphology, worked out with
OpenCV and scipy.ndimage. Outside pixels repeat the edge (BORDER_REPLICATE,
mode='nearest', or np.pad(mode='edge') for the binary scipy functions). The
element is never mirrored: entry (i, j) reads the pixel at offset
(i - w // 2, j - h // 2). scipy's dilations mirror their structure, so they
are given it reversed.

Usage: morpho_reference.py MANIFEST
MANIFEST is a JSON list of cases, each with "kind" ("bin" or "gray"), "op",
"lib" ("cv2" or "scipy"), "width", "height", "stride", the element
("element", "ew", "eh"; hit-or-miss also "miss", "mw", "mh") and two files:
"src" (read; packed rows of "stride" bytes for "bin", bytes for "gray") and
"ref" (written: one byte per pixel, tight rows; 0 or 1 for "bin").
"""
import json
import sys

import cv2
import numpy as np
from scipy import ndimage


def element(case, key="element", w="ew", h="eh"):
    return np.array(case[key], dtype=np.int64).reshape(case[h], case[w])


def read_bin(case):
    raw = np.fromfile(case["src"], dtype=np.uint8).reshape(case["height"], case["stride"])
    return np.unpackbits(raw, axis=1)[:, : case["width"]].astype(bool)


def bin_morph(img, members, dilate, lib):
    """Dilation (or erosion) by the members of a boolean element."""
    eh, ew = members.shape
    if not members.any():
        return np.zeros_like(img) if dilate else np.ones_like(img)
    if lib == "cv2":
        kernel = members.astype(np.uint8)
        f = cv2.dilate if dilate else cv2.erode
        return f(img.astype(np.uint8), kernel, borderType=cv2.BORDER_REPLICATE).astype(bool)
    py, px = eh // 2, ew // 2
    padded = np.pad(img, ((py, py), (px, px)), mode="edge")
    if dilate:
        out = ndimage.binary_dilation(padded, structure=members[::-1, ::-1])
    else:
        out = ndimage.binary_erosion(padded, structure=members, border_value=1)
    return out[py : py + img.shape[0], px : px + img.shape[1]]


def run_bin(case):
    img = read_bin(case)
    e = element(case)
    lib, op = case["lib"], case["op"]
    dil, ero = e == 1, e != 0
    if op == "dilate":
        out = bin_morph(img, dil, True, lib)
    elif op == "erode":
        out = bin_morph(img, ero, False, lib)
    elif op == "open":
        out = bin_morph(bin_morph(img, ero, False, lib), dil, True, lib)
    elif op == "close":
        out = bin_morph(bin_morph(img, dil, True, lib), ero, False, lib)
    elif op == "boundary":
        out = img & ~bin_morph(img, ero, False, lib)
    elif op == "hitormiss":
        miss = element(case, "miss", "mw", "mh") != 0
        out = bin_morph(img, ero, False, lib) & bin_morph(~img, miss, False, lib)
    else:
        raise ValueError(op)
    return out.astype(np.uint8)


def gray_morph(img, e, flat, dilate):
    """Flat elements through OpenCV, additive ones through scipy (int32,
    clipped to 0 .. 255 like the library's 8-bit results)."""
    if flat:
        kernel = (e != 0).astype(np.uint8)
        if not kernel.any():
            return np.zeros_like(img) if dilate else np.full_like(img, 255)
        f = cv2.dilate if dilate else cv2.erode
        return f(img, kernel, borderType=cv2.BORDER_REPLICATE)
    wide = img.astype(np.int64)
    if dilate:
        out = ndimage.grey_dilation(wide, structure=e[::-1, ::-1], mode="nearest")
    else:
        out = ndimage.grey_erosion(wide, structure=e, mode="nearest")
    return np.clip(out, 0, 255).astype(np.uint8)


def run_gray(case):
    img = np.fromfile(case["src"], dtype=np.uint8).reshape(case["height"], case["width"])
    e = element(case)
    flat = case["lib"] == "cv2"
    op = case["op"]
    if flat and op in ("open", "close", "gradient", "tophat", "blackhat") and (e != 0).any():
        # The composite operations of OpenCV itself.
        kinds = {"open": cv2.MORPH_OPEN, "close": cv2.MORPH_CLOSE, "gradient": cv2.MORPH_GRADIENT,
                 "tophat": cv2.MORPH_TOPHAT, "blackhat": cv2.MORPH_BLACKHAT}
        return cv2.morphologyEx(img, kinds[op], (e != 0).astype(np.uint8), borderType=cv2.BORDER_REPLICATE)
    wide = lambda a: a.astype(np.int64)
    if op == "dilate":
        return gray_morph(img, e, flat, True)
    if op == "erode":
        return gray_morph(img, e, flat, False)
    opened = gray_morph(gray_morph(img, e, flat, False), e, flat, True)
    closed = gray_morph(gray_morph(img, e, flat, True), e, flat, False)
    if op == "open":
        return opened
    if op == "close":
        return closed
    if op == "gradient":
        d = wide(gray_morph(img, e, flat, True)) - wide(gray_morph(img, e, flat, False))
        return np.clip(d, 0, 255).astype(np.uint8)
    if op == "tophat":
        return np.clip(wide(img) - wide(opened), 0, 255).astype(np.uint8)
    if op == "blackhat":
        return np.clip(wide(closed) - wide(img), 0, 255).astype(np.uint8)
    raise ValueError(op)


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for case in cases:
        out = run_bin(case) if case["kind"] == "bin" else run_gray(case)
        np.ascontiguousarray(out, dtype=np.uint8).tofile(case["ref"])


if __name__ == "__main__":
    main()
