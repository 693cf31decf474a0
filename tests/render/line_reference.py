#!/usr/bin/python3
"""Pixels of one-pixel lines by scikit-image and Pillow, for the line tests.

Reads lines "id x1 y1 x2 y2 width height" from the file named by the first
argument and writes "id tool x y" for every pixel inside the width x height
canvas to the second: tool "sk" is skimage.draw.line, "pil" Pillow's
ImageDraw.line with width 1.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw
from skimage.draw import line


def main():
    with open(sys.argv[1]) as f, open(sys.argv[2], "w") as g:
        for text in f:
            parts = text.split()
            if not parts:
                continue
            i = parts[0]
            x1, y1, x2, y2, w, h = (int(v) for v in parts[1:])
            rr, cc = line(y1, x1, y2, x2)
            for x, y in zip(cc.tolist(), rr.tolist()):
                if 0 <= x < w and 0 <= y < h:
                    g.write("%s sk %d %d\n" % (i, x, y))
            im = Image.new("L", (w, h), 0)
            ImageDraw.Draw(im).line([(x1, y1), (x2, y2)], fill=255, width=1)
            ys, xs = np.nonzero(np.array(im))
            for x, y in zip(xs.tolist(), ys.tolist()):
                g.write("%s pil %d %d\n" % (i, x, y))


if __name__ == "__main__":
    main()
