#!/usr/bin/python3
"""Independent ports of the tone and colour-adjustment operations, used by
tests/colour/tone_reference_test.cpp. Each mode reads a packed image (or a
count array) from a raw file, works the result out with numpy from the
operation's definition, and writes the result to another raw file.

Usage:
  tone_reference.py batch FILE   runs every line of FILE as one call
  tone_reference.py spline ORDER COUNT OUTCOUNT OUT
      points of the clamped uniform B-spline through the test's control
      points, evaluated with scipy.interpolate.BSpline (x y z per line).
  tone_reference.py MODE IN OUT WIDTH HEIGHT CHANNELS DTYPE [ARGS...]
      DTYPE u8 or u16; MODE and ARGS:
      bc BRIGHTNESS CONTRAST KNEE MODE FLAGS   gamma GAMMA FLAGS
      equalize LOW HIGH FLAGS   bequalize LOW HIGH   match TARGETFILE FLAGS
      stretch LOW% HIGH% MID FLAGS   meanstretch LOW% HIGH% MID FLAGS
      stretchlut TOTAL LOW% HIGH% MID FLAGS (IN holds the counts as u32)
      saturation S   whitepoint R G B FLAGS   blend COLOR OPACITY FLAGS
      difference OTHERFILE
"""
import math
import sys

import numpy as np


# ---- shared helpers ---------------------------------------------------------

def clamp_to(v, lo, hi):
    """clamp with a NaN giving lo."""
    if not v > lo:
        return lo
    return v if v < hi else hi


def spline_controls(count):
    """The test's control points (the C++ side makes the same ones)."""
    return [(i * 10.0 + (i % 3), ((i * 37) % 11) - 5.0, i * i / 4.0) for i in range(count)]


def clamped_knots(count, order):
    n = count - 1
    return [0 if j < order else (j - order + 1 if j <= n else n - order + 2) for j in range(n + order + 1)]


def blend(k, t, u, v):
    """The Cox-de Boor recursion as it is defined."""
    if t == 1:
        return 1.0 if float(u[k]) <= v < float(u[k + 1]) else 0.0
    flat_left = u[k + t - 1] == u[k]
    flat_right = u[k + t] == u[k + 1]
    if flat_left and flat_right:
        return 0.0
    if flat_left:
        b = (u[k + t] - v) / (float(u[k + t]) - u[k + 1])
        return b * blend(k + 1, t - 1, u, v)
    a = (v - u[k]) / (float(u[k + t - 1]) - u[k])
    if flat_right:
        return a * blend(k, t - 1, u, v)
    b = (u[k + t] - v) / (float(u[k + t]) - u[k + 1])
    return a * blend(k, t - 1, u, v) + b * blend(k + 1, t - 1, u, v)


def sample_spline(control, order, resolution):
    n = len(control) - 1
    u = clamped_knots(len(control), order)
    step = float(n - order + 2) / (resolution - 1)
    out = []
    v = 0.0
    for _ in range(resolution - 1):
        p = [0.0, 0.0, 0.0]
        for k in range(n + 1):
            w = blend(k, order, u, v)
            for d in range(3):
                p[d] += control[k][d] * w
        out.append(p)
        v += step
    out.append(list(control[n]))
    return out


# ---- tone tables ------------------------------------------------------------

def linear_table(brightness, contrast, mode):
    c = clamp_to(contrast, -0.99, 0.99)
    b = 255.0 * clamp_to(brightness, -1.0, 1.0)
    n = 3 if mode == 1 else (7 if mode == 3 else 5)
    last, mid = n - 1, (n - 1) // 2
    px, py = [0.0] * n, [0.0] * n
    px[mid], py[mid] = 128.0, 128.0
    if c >= 0:
        px[0], py[0], px[last], py[last] = 127.0 * c, 0.0, 255.0 - 127.0 * c, 255.0
    else:
        px[0], py[0], px[last], py[last] = 0.0, -127.0 * c, 255.0, 255.0 + 127.0 * c
    k = 1.0 - abs(c)
    if n >= 5:
        px[mid - 1] = (px[0] + 128.0) / 2.0
        py[mid - 1] = py[0] + (128.0 - py[0]) * k / 2.0
        px[mid + 1] = (128.0 + px[last]) / 2.0
        py[mid + 1] = py[last] - (py[last] - 128.0) * k / 2.0
    if n == 7:
        px[1] = (px[0] + px[2]) / 2.0
        py[1] = py[0] + (py[2] - py[0]) * k / 2.0
        px[5] = (px[4] + px[6]) / 2.0
        py[5] = py[6] - (py[6] - py[4]) * k / 2.0
    curve = [0.0 if i <= 128 else 255.0 for i in range(256)]
    for i in range(n - 1):
        x0, y0 = px[i], py[i]
        dx = px[i + 1] - x0
        slope = (py[i + 1] - y0) / dx
        s = math.trunc(x0)
        e = 255 if i == n - 2 else min(s + math.trunc(dx), 255)
        for j in range(s, e + 1):
            curve[j] = clamp_to(y0 + slope * (j - s), 0.0, 255.0)
    return [math.trunc(clamp_to(curve[i] + b, 0.0, 255.0)) for i in range(256)]


def spline_table(brightness, contrast, knee):
    b = clamp_to(brightness, -1.0, 1.0)
    c = clamp_to(contrast, -0.99, 0.99)
    s = 64.0 * clamp_to(knee, 0.1, 0.9)
    m = 1.0 + b
    control = [(0.0, 0.0, 0.0),
               (s + c * (128.0 - s), (s - c * (128.0 - s)) * m, 0.0),
               (128.0, 128.0 * m, 0.0),
               ((255.0 - s) - c * (127.0 - s), ((255.0 - s) + c * (127.0 - s)) * m, 0.0),
               (255.0, 255.0 * m, 0.0)]
    out = sample_spline(control, 4, 256)
    segs = []
    for i in range(255):
        if out[i][0] != out[i + 1][0]:
            segs.append((out[i][0], out[i][1], (out[i][1] - out[i + 1][1]) / (out[i][0] - out[i + 1][0])))
    segs.append((255.0, 255.0 * m, 1.0))
    table = [0] * 256
    start = 0
    for j in range(1, 256):
        value = 0.0
        for k in range(start, len(segs) - 1):
            if segs[k][0] <= j and segs[k + 1][0] >= j:
                value = clamp_to(segs[k][1] + (j - segs[k][0]) * segs[k][2], 0.0, 255.0)
                start = k
                break
        table[j] = math.trunc(value)
    return table


def gamma_table(gamma):
    e = 1.0 if gamma == 0 else 1.0 / gamma
    return [min(math.trunc(256.0 * (i * 0.00390625) ** e), 255) for i in range(256)]


def stretch_table(counts, total, low_pct, high_pct, top):
    lo = clamp_to(low_pct, 0.0, 100.0) / 100.0
    hi = clamp_to(high_pct, 0.0, 100.0) / 100.0
    n = float(total)
    cut_low, cut_high = math.trunc(n * lo), math.trunc(n * (1.0 - hi))
    low = high = -1
    cum = 0
    for i in range(top + 1):
        cum += int(counts[i])
        if low < 0 and cum >= cut_low:
            low = i
            continue
        if cum >= cut_high:
            high = i
            break
    low, high = min(max(low, 0), top), min(max(high, 0), top)
    low = min(low, high)
    scale = top / float(high - low) if high != low else 0.0
    if hi == 1.0:
        return np.full(top + 1, top, dtype=np.int64)
    if lo == 1.0:
        return np.zeros(top + 1, dtype=np.int64)
    return np.array([min(max(math.trunc((i - low) * scale), 0), top) for i in range(top + 1)], dtype=np.int64)


def remap_midpoint(table, mid, top):
    half = top / 2.0
    m = mid & top
    r = np.zeros(top + 1, dtype=np.int64)
    if m > 0:
        for v in range(m + 1):
            r[v] = math.trunc(v * (half / m))
    if m < top:
        for v in range(m + 1 if m > 0 else 0, top + 1):
            r[v] = math.trunc((v - m) * (half / (top - m)) + half)
    return r[table]


# ---- appliers ---------------------------------------------------------------

def apply_channels(img, table, channels):
    out = img.copy()
    for c in channels:
        out[..., c] = table[img[..., c]]
    return out


def apply_mean(img, table):
    out = img.astype(np.int64)
    m = (out[..., 0] + out[..., 1] + out[..., 2]) // 3
    d = m - np.asarray(table)[m]
    for c in range(3):
        out[..., c] = np.clip(out[..., c] - d, 0, 255)
    return out


def selected(flags, channels):
    return [c for c in range(min(channels, 8)) if flags & (1 << c)]


# ---- modes ------------------------------------------------------------------

def run(mode, img, args, top):
    channels = img.shape[2]
    if mode == "bc":
        brightness, contrast, knee, bc_mode, flags = float(args[0]), float(args[1]), float(args[2]), int(args[3]), int(args[4])
        if bc_mode == 0:
            if brightness == 0 and contrast == 0:
                return img
            table = np.array(spline_table(brightness, contrast, knee))
        else:
            table = np.array(linear_table(brightness, contrast, bc_mode))
            if channels in (3, 4) and flags & 0x100:
                return apply_mean(img, table)
        chans = [c for c in range(channels) if not (c == 3 and flags & 1)]
        return apply_channels(img, table, chans)
    if mode == "gamma":
        table = np.array(gamma_table(float(args[0])))
        flags = int(args[1])
        chans = [c for c in range(channels) if not (c == 3 and not flags & 1)]
        return apply_channels(img, table, chans)
    if mode == "equalize":
        low, high, flags = int(args[0]), int(args[1]), int(args[2])
        low, high = min(low, high), max(low, high)
        out = img.copy()
        for c in selected(flags, channels):
            ch = img[..., c].astype(np.int64)
            inside = (ch >= low) & (ch <= high)
            hist = np.bincount(ch[inside], minlength=top + 1)
            count = int(hist.sum())
            cum = np.cumsum(hist)
            table = np.zeros(top + 1, dtype=np.int64)
            if count:
                scale = top / float(count)
                table = np.array([int(float(cum[i]) * scale) & top for i in range(top + 1)])
            out[..., c] = np.where(inside, table[ch], ch)
        return out
    if mode == "bequalize":
        low, high = int(args[0]), int(args[1])
        low, high = min(low, high), max(low, high)
        v = img.astype(np.int64)
        m = (v[..., 0] + v[..., 1] + v[..., 2]) // 3
        inside = (m >= low) & (m <= high)
        hist = np.bincount(m[inside], minlength=256)
        count = int(hist.sum())
        cum = np.cumsum(hist)
        table = [int(x) * 255 // count if count else 0 for x in cum]
        return apply_mean(img, table)
    if mode == "match":
        target = np.fromfile(args[0], dtype=np.uint32).astype(np.uint64)
        flags = int(args[1])
        f32 = np.float32
        s = f32(int(target.sum()) & 0xFFFFFFFF)
        q = target.astype(np.float32) / s
        Q = np.cumsum(q, dtype=np.float32)
        n = f32(img.shape[0] * img.shape[1])
        out = img.copy()
        for c in selected(flags, channels):
            hist = np.bincount(img[..., c].ravel(), minlength=top + 1)
            p = hist.astype(np.float32) / n
            P = np.cumsum(p, dtype=np.float32)
            table = np.zeros(top + 1, dtype=np.int64)
            j = 0
            for i in range(top + 1):
                level = float(P[i])
                while j < top and float(Q[j]) < level:
                    j += 1
                if j > 0 and level - float(Q[j - 1]) < float(Q[j]) - level:
                    j -= 1
                table[i] = j
            out[..., c] = table[img[..., c]]
        return out
    if mode in ("stretch", "meanstretch"):
        low_pct, high_pct, mid, flags = float(args[0]), float(args[1]), int(args[2]), int(args[3])
        total = img.shape[0] * img.shape[1]
        if mode == "meanstretch":
            v = img.astype(np.int64)
            m = (v[..., 0] + v[..., 1] + v[..., 2]) // 3
            table = stretch_table(np.bincount(m.ravel(), minlength=256), total, low_pct, high_pct, 255)
            if flags & 0x100:
                table = remap_midpoint(table, mid, 255)
            return apply_mean(img, table)
        out = img.copy()
        for c in selected(flags, channels):
            hist = np.bincount(img[..., c].ravel(), minlength=top + 1)
            table = stretch_table(hist, total, low_pct, high_pct, top)
            if flags & 0x100:
                table = remap_midpoint(table, mid, top)
            out[..., c] = table[img[..., c]]
        return out
    if mode == "saturation":
        s = float(args[0])
        a, b, c = (1.0 - s) * 0.3086, (1.0 - s) * 0.6094, (1.0 - s) * 0.082
        v = img.astype(np.float64)
        base = a * v[..., 0] + b * v[..., 1] + c * v[..., 2]
        out = img.copy()
        for ch in range(3):
            o = base + s * v[..., ch]
            out[..., ch] = np.trunc(np.clip(np.nan_to_num(o, nan=0.0), 0, 255))
        return out
    if mode == "whitepoint":
        white = [int(args[0]) & top, int(args[1]) & top, int(args[2]) & top]
        flags = int(args[3])
        target = float(sum(white) // 3) if flags & 1 else float(top)
        out = img.copy()
        for ch in range(3):
            v = np.trunc(img[..., ch].astype(np.float64) * (target / white[ch]))
            out[..., ch] = np.where(v < 1, 0, np.where(v > top - 1, top, v))
        return out
    if mode == "blend":
        color, opacity, flags = int(args[0]), float(args[1]), int(args[2])
        o = 0.0 if not opacity > 0 else min(opacity, 1.0)
        rgb = [color & 255, (color >> 8) & 255, (color >> 16) & 255]
        if flags & 1:
            rgb.reverse()
        out = img.copy()
        for ch in range(3):
            out[..., ch] = np.trunc(img[..., ch].astype(np.float64) * (1.0 - o) + float(rgb[ch]) * o)
        return out
    if mode == "difference":
        other = np.fromfile(args[0], dtype=img.dtype).reshape(img.shape)
        d = img.astype(np.int64) - other.astype(np.int64)
        lo, hi = min(int(d.min()), 0), max(int(d.max()), 0)
        if hi == lo:
            return np.zeros_like(img)
        return ((d - lo) * 255 // (hi - lo)).astype(img.dtype)
    raise SystemExit("unknown mode " + mode)


def main(argv):
    if argv[1] == "batch":
        # One job per line of the file, each the arguments of one call.
        with open(argv[2]) as jobs:
            for line in jobs:
                if line.strip():
                    main([argv[0]] + line.split())
        return
    if argv[1] == "spline":
        from scipy.interpolate import BSpline
        order, count, resolution, out_path = int(argv[2]), int(argv[3]), int(argv[4]), argv[5]
        control = np.array(spline_controls(count))
        spline = BSpline(np.array(clamped_knots(count, order), dtype=np.float64), control, order - 1)
        n = count - 1
        step = float(n - order + 2) / (resolution - 1)
        v, params = 0.0, []
        for _ in range(resolution - 1):
            params.append(v)
            v += step
        points = np.vstack([spline(np.array(params)), control[n:n + 1]])
        np.savetxt(out_path, points, fmt="%.17g")
        return
    mode, src, dst = argv[1], argv[2], argv[3]
    width, height, channels = int(argv[4]), int(argv[5]), int(argv[6])
    dtype = np.uint16 if argv[7] == "u16" else np.uint8
    top = 65535 if dtype == np.uint16 else 255
    args = argv[8:]
    if mode == "stretchlut":
        counts = np.fromfile(src, dtype=np.uint32)
        total, low_pct, high_pct, mid, flags = int(args[0]), float(args[1]), float(args[2]), int(args[3]), int(args[4])
        table = stretch_table(counts, total, low_pct, high_pct, top)
        if flags & 0x100:
            table = remap_midpoint(table, mid, top)
        table.astype(dtype).tofile(dst)
        return
    if mode == "splinetable":
        np.array(spline_table(float(args[0]), float(args[1]), float(args[2])), dtype=np.uint8).tofile(dst)
        return
    img = np.fromfile(src, dtype=dtype).reshape(height, width, channels)
    run(mode, img, args, top).astype(dtype).tofile(dst)


if __name__ == "__main__":
    main(sys.argv)
