#!/usr/bin/python3
"""Reference maps of the distortion transforms, written from their formulas.

  transform_reference.py map LIST PTS OUT
      LIST: one case a line, a single transform "kind w h p1 p2 ...",
      each applied to every point of PTS (pairs of doubles); OUT receives,
      case after case, for each point x, y and 1.0 (mapped) or 0.0
      (refused).
  transform_reference.py remap LIST SRC W H CH FILL OUT
      LIST a chain, one transform a line, first applied first; the
      chain's map of every pixel of a W x H image, then OpenCV's
      cv2.remap (INTER_LINEAR, BORDER_CONSTANT with FILL) of the bytes in
      SRC; refused pixels take FILL. OUT receives the bytes, OUT.mask one
      byte a pixel: 1 where the pixel's 2 x 2 block lies inside the source.
"""
import math
import sys

import numpy as np


def base(w, h):
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    return cx, cy, math.hypot(cx, cy)


def along(cx, cy, dx, dy, r, rn):
    return cx + dx * rn / r, cy + dy * rn / r


def lens(x, y, w, h, radius, ox, oy):
    cx0, cy0, r0 = base(w, h)
    cx, cy = cx0 + ox, cy0 + oy
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if 0 < r <= radius:
        return along(cx, cy, dx, dy, r, r * math.sin(r * math.pi / (2 * r0))) + (True,)
    return x, y, True


def pinch(x, y, w, h, radius, amount, ox, oy):
    cx0, cy0, r0 = base(w, h)
    cx, cy = cx0 + ox, cy0 + oy
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if 0 < r <= radius:
        return along(cx, cy, dx, dy, r, max(0.0, r + amount * (1 - r / r0))) + (True,)
    return x, y, True


def attractor(x, y, w, h, strength, ox, oy, curve, factor):
    cx0, cy0, r0 = base(w, h)
    cx, cy = cx0 + ox, cy0 + oy
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if not r > 0:
        return x, y, True
    t = r / r0
    curve = int(curve)
    if curve == 0:
        f = 1 - factor * t
    elif curve == 1:
        f = math.sin(factor * math.pi * t)
    elif curve == 2:
        f = 0.5 + 0.5 * math.cos(t * math.pi * factor)
    elif curve == 3:
        u = -(t * factor)
        f = u + u * u
    elif curve == 4:
        u = t - 0.7
        f = ((12 * u ** 2 + 18 * u ** 3 + u) - 2) * 0.5 + 1.5
    elif curve == 5:
        f = math.atan(t * factor)
    else:
        return x, y, True
    return along(cx, cy, dx, dy, r, max(0.0, r + strength * f)) + (True,)


def spin_common(x, y, w, h, radius, degrees, ox, oy, factor):
    cx0, cy0, _ = base(w, h)
    cx, cy = cx0 + ox, cy0 + oy
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if 0 < r <= radius:
        phi = factor(r / radius) * math.pi * degrees / 180
        return cx + dx * math.cos(phi) - dy * math.sin(phi), cy + dx * math.sin(phi) + dy * math.cos(phi), True
    return x, y, True


def spin(x, y, w, h, radius, degrees, ox, oy):
    return spin_common(x, y, w, h, radius, degrees, ox, oy, lambda t: 1 - t)


def spinwave(x, y, w, h, radius, degrees, freq, ox, oy):
    return spin_common(x, y, w, h, radius, degrees, ox, oy, lambda t: 1 - math.cos(t * freq) * t)


def wow(x, y, w, h, radius, curve):
    cx, cy, r0 = base(w, h)
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if 0 < r <= radius:
        f = 1 - math.sin(r / r0 * math.pi / 8) if int(curve) == 1 else 1 - r / r0
        return along(cx, cy, dx, dy, r, f * r) + (True,)
    return x, y, True


def ripple(x, y, w, h, radius, amplitude, freq, ox, oy, damping):
    cx0, cy0, _ = base(w, h)
    cx, cy = cx0 + ox, cy0 + oy
    dx, dy = x - cx, y - cy
    r = math.sqrt(dx * dx + dy * dy)
    if r == 0 or r > radius:
        return x, y, True
    t = r / radius
    wave = amplitude * math.sin(t * math.pi * freq)
    wave *= {1: 1 - t, 2: (1 - t) ** 2, 3: math.sin(math.pi / 2 * t), 4: math.cos(math.pi / 2 * t)}.get(int(damping), 1)
    return along(cx, cy, dx, dy, r, r + wave) + (True,)


def elliptical(x, y, w, h, a, b, ox, oy, mode):
    cx, cy, _ = base(w, h)
    px, py = x - ox, y - oy
    if px < 0 or py < 0 or py > h or px > w:
        return x, y, False
    if mode < 0:
        return x, y, True
    ex, ey = px - cx, py - cy
    sx, sy = px, py
    if mode in (1, 2):
        t = (1 - ex * ex / (a * a)) * b * b
        if t <= 0:
            return x, y, False
        s = math.sqrt(t)
        sy = (py - (cy - s)) / (2 * s) * h
    if mode in (0, 2):
        t = (1 - ey * ey / (b * b)) * a * a
        if t <= 0:
            return x, y, False
        s = math.sqrt(t)
        sx = (px - (cx - s)) / (2 * s) * w
    return sx, sy, True


def offset(x, y, w, h, dx, dy, wrap):
    sx, sy = x - dx, y - dy
    wrap = int(wrap)

    def once(v, size):
        if v < 0:
            v += size
        if v > size - 1:
            v -= size
        return v
    if wrap in (1, 2):
        sx = once(sx, w)
    if wrap in (1, 3):
        sy = once(sy, h)
    return sx, sy, True


KINDS = {"lens": lens, "pinch": pinch, "attractor": attractor, "spin": spin, "spinwave": spinwave, "wow": wow,
         "ripple": ripple, "elliptical": elliptical, "offset": offset}


def read_chain(path):
    chain = []
    for line in open(path):
        f = line.split()
        if f:
            chain.append((KINDS[f[0]], [float(v) for v in f[1:]]))
    return chain


def run_chain(chain, x, y):
    for fn, args in chain:
        x, y, ok = fn(x, y, *args)
        if not ok:
            return x, y, False
    return x, y, True


def main():
    if sys.argv[1] == "map":
        cases = read_chain(sys.argv[2])
        pts = np.fromfile(sys.argv[3], dtype=np.float64).reshape(-1, 2)
        out = np.array([run_chain([case], x, y) for case in cases for x, y in pts], dtype=np.float64)
        out.tofile(sys.argv[4])
    else:
        chain = read_chain(sys.argv[2])
        import cv2
        w, h, ch, fill = (int(v) for v in sys.argv[4:8])
        src = np.fromfile(sys.argv[3], dtype=np.uint8).reshape(h, w, ch)
        mx = np.zeros((h, w), np.float32)
        my = np.zeros((h, w), np.float32)
        refused = np.zeros((h, w), bool)
        for yy in range(h):
            for xx in range(w):
                sx, sy, ok = run_chain(chain, float(xx), float(yy))
                mx[yy, xx], my[yy, xx], refused[yy, xx] = sx, sy, not ok
        out = cv2.remap(src, mx, my, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT, borderValue=(fill,) * 4)
        out = out.reshape(h, w, ch)
        out[refused] = fill
        out.tofile(sys.argv[8])
        # Pixels whose 2 x 2 block lies inside the source: OpenCV's 1/32-pixel
        # weights differ from exact ones by more near the fill colour.
        inside = (~refused) & (mx >= 0) & (my >= 0) & (mx < w - 1) & (my < h - 1)
        inside.astype(np.uint8).tofile(sys.argv[8] + ".mask")


if __name__ == "__main__":
    main()
