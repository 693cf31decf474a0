#!/usr/bin/python3
"""Reference resizes for the resize tests.

  resize_reference.py OP TYPE SW SH DW DH CH IN OUT
  resize_reference.py --batch LIST     one such line of arguments per line

OP is one of
  nearest, bilinear, box, area, bilinear1, bicubic, filterK (K a kernel
      number 0 to 13; filterK-bit, filterK-pal, filterK-palbgr for 1-bit
      and palette input, the palette in IN after the indices)
                                            independent ports of the
      resampling rules (positions without a half-sample offset, double
      arithmetic in the stated order, truncation of integer results)
  cv-nearest, cv-area, cv-bilinear          OpenCV's cv2.resize
      (INTER_NEAREST, INTER_AREA) and cv2.remap (INTER_LINEAR) with maps
      built from the bilinear position rule
TYPE is u8, u16, f32 or f64. IN holds SH rows of SW * CH samples (for
bilinear1: SH rows of (SW + 7) // 8 packed bytes); OUT receives the result
in the same layout.
"""
import math
import sys

import numpy as np

TYPES = {"u8": np.uint8, "u16": np.uint16, "f32": np.float32, "f64": np.float64}


def store(v, dtype):
    if np.issubdtype(dtype, np.integer):
        return np.trunc(v).astype(dtype)
    return v.astype(dtype)


def bilinear_scale(s, d):
    s, d = float(s), float(d)
    return s / d if s >= d else (s - s / d) / d


def nearest(img, dw, dh):
    sh, sw, _ = img.shape
    cols = [sw * i // dw for i in range(dw)]
    rows = [sh * j // dh for j in range(dh)]
    return img[np.ix_(rows, cols)]


def bilinear(img, dw, dh):
    sh, sw, ch = img.shape
    sx, sy = bilinear_scale(sw, dw), bilinear_scale(sh, dh)
    px = np.arange(dw, dtype=np.float64) * sx
    kx = px.astype(np.int64)
    fx = (px - kx)[None, :, None]
    c0 = np.minimum(kx, sw - 1)
    c1 = np.minimum(c0 + 1, sw - 1)
    py = np.arange(dh, dtype=np.float64) * sy
    ky = py.astype(np.int64)
    fy = (py - ky)[:, None, None]
    r0 = np.clip(ky, 0, sh - 1)
    r1 = np.clip(ky + 1, 0, sh - 1)
    src = img.astype(np.float64)
    gx, gy = 1.0 - fx, 1.0 - fy
    s00, s10 = src[np.ix_(r0, c0)], src[np.ix_(r0, c1)]
    s01, s11 = src[np.ix_(r1, c0)], src[np.ix_(r1, c1)]
    v = (((s00 * gx) * gy + (s10 * fx) * gy) + (s11 * fx) * fy) + (s01 * gx) * fy
    if np.issubdtype(img.dtype, np.integer):
        # Integer results are truncated from the blend lifted by 2^-49 of
        # itself, which undoes the rounding of a blend of equal samples.
        v = v * (1.0 + 2.0 ** -49)
    return store(v, img.dtype)


def box(img, dw, dh):
    sh, sw, ch = img.shape
    xs, ys = sw / dw, sh / dh
    n = min(int(xs), int(ys))
    starts, pos = [], 0.0
    for x in range(dw):
        starts.append(int(pos))
        pos += xs
    starts = np.array(starts)
    integer = np.issubdtype(img.dtype, np.integer)
    out = np.zeros((dh, dw, ch), dtype=img.dtype)
    rpos = 0.0
    for y in range(dh):
        r0 = int(y * ys) if ch in (1, 3) else int(rpos)
        rpos += ys
        acc = np.zeros((dw, ch), dtype=np.uint64 if integer else np.float64)
        for r in range(n):
            for j in range(n):
                acc = acc + img[r0 + r, starts + j].astype(acc.dtype)
        if integer:
            out[y] = (acc // np.uint64(n * n)).astype(img.dtype)
        else:
            out[y] = store(acc / float(n * n), img.dtype)
    return out


def last_weight(b, raw_end, limit):
    # The fraction of b, 1 when b is whole; a b a rounding hair above a whole
    # k has the end k and counts its last cell whole, as does an end clipped
    # to the limit.
    if raw_end == 0 or (limit is not None and raw_end > limit):
        return 1.0
    return min(1.0, b - float(raw_end - 1))


def coverage(count, scale):
    cells = []
    for i in range(count):
        a = float(i) * scale
        b = a + scale
        f = int(a)
        e = int(b + 0.99999999999)
        fw = 1.0 - (a - f)
        lw = last_weight(b, e, None)
        cells.append((f, e, fw, lw, fw + float(e - f - 2) + lw))
    return cells


def area(img, dw, dh):
    sh, sw, ch = img.shape
    xs, ys = sw / dw, sh / dh
    cells = coverage(dw, xs)
    f = np.array([c[0] for c in cells])
    e = np.array([c[1] for c in cells])
    fw = np.array([c[2] for c in cells])[:, None]
    lw = np.array([c[3] for c in cells])[:, None]
    tot = np.array([c[4] for c in cells])[:, None]
    span = int((e - f).max())
    has_last = (e - 1 > f)[:, None]
    out = np.zeros((dh, dw, ch), dtype=img.dtype)
    src = img.astype(np.float64)
    for y in range(dh):
        a = y * ys
        b = a + ys
        r0 = int(a)
        raw_end = int(b + 0.99999999999)
        r1 = min(raw_end, sh)
        m = r1 - r0
        wv = [0.0] * (int(ys + 2.0))
        wv[0] = 1.0 - (a - r0)
        for j in range(1, m - 1):
            wv[j] = 1.0
        wv[m - 1 if m > 2 else 1] = last_weight(b, raw_end, sh)
        total_y = wv[0] if m == 1 else sum_in_order(wv[:m])
        acc = np.zeros((dw, ch))
        for r in range(r0, r1):
            wr = wv[r - r0]
            row = src[r]
            acc = acc + (row[f] * fw) * wr
            for k in range(1, span):
                inner = (f + k < e - 1)[:, None]
                col = np.minimum(f + k, sw - 1)
                acc = np.where(inner, acc + (row[col] * 1.0) * wr, acc)
            acc = np.where(has_last, acc + (row[np.maximum(e - 1, 0)] * lw) * wr, acc)
        out[y] = store(acc / (tot * total_y), img.dtype)
    return out


def sum_in_order(values):
    s = values[0]
    for v in values[1:]:
        s = s + v
    return s


def bilinear1(packed, sw, sh, dw, dh):
    bits = np.unpackbits(packed, axis=1)[:, :sw].astype(np.int64)
    sx, sy = bilinear_scale(sw, dw), bilinear_scale(sh, dh)
    fx = [int(256.0 * (i * sx - int(i * sx))) for i in range(dw)]
    ix = [int(i * sx) for i in range(dw)]
    out = np.zeros((dh, dw), dtype=np.uint8)
    for y in range(dh):
        q = y * sy
        k = int(q)
        fy = q - k
        fy256, gy256 = int(256.0 * fy), int(256.0 * (1.0 - fy))
        r0, r1 = min(max(k, 0), sh - 1), min(max(k + 1, 0), sh - 1)
        for x in range(dw):
            c0, c1 = min(ix[x], sw - 1), min(ix[x] + 1, sw - 1)
            a, b, c, d = bits[r0, c0], bits[r0, c1], bits[r1, c0], bits[r1, c1]
            s = a + b + c + d
            if s in (0, 4):
                out[y, x] = 1 if s else 0
                continue
            f = fx[x]
            vote = a * (256 - f) * gy256 + b * f * gy256 + c * (256 - f) * fy256 + d * f * fy256
            out[y, x] = 1 if vote > 32768 else 0
    return np.packbits(out, axis=1)


def cubic_weights(t):
    return (-t * (1 - t) * (1 - t), 1 - 2 * t * t + t * t * t, t * (1 + t - t * t), t * t * (1 - t))


def cubic_taps(p, k, n):
    i0 = 0 if p < 1 else k - 1
    i1 = n - 1 if p >= n - 1 else k
    i2 = i1 if p >= n - 2 else k + 1
    i3 = i2 if p >= n - 3 else k + 2
    return i0, i1, i2, i3


def bicubic(img, dw, dh):
    sh, sw, ch = img.shape
    src = img.astype(np.float64)
    scale = sw / dw
    cols = []
    for i in range(dw):
        x = min(max(i * scale, 0.0), float(sw - 1))
        k = int(x)
        cols.append((cubic_taps(x, k, sw), cubic_weights(x - k)))
    taps = [np.array([c[0][j] for c in cols]) for j in range(4)]
    w = [np.array([c[1][j] for c in cols])[:, None] for j in range(4)]
    out = np.zeros((dh, dw, ch), dtype=img.dtype)
    ys = sh / dh
    for y in range(dh):
        p = y * ys
        k = int(p)
        q0, q1, q2, q3m = cubic_weights(p - k)
        q3 = -q3m
        rows = cubic_taps(p, k, sh)
        S = []
        for r in rows:
            row = src[r]
            S.append(((row[taps[0]] * w[0] + row[taps[1]] * w[1]) + row[taps[2]] * w[2]) - row[taps[3]] * w[3])
        v = ((q1 * S[1] + q0 * S[0]) + q2 * S[2]) + q3 * S[3]
        if np.issubdtype(img.dtype, np.integer):
            t = np.trunc(v)
            out[y] = np.clip(t, 0, np.iinfo(img.dtype).max).astype(img.dtype)
        else:
            out[y] = v.astype(img.dtype)
    return out


def sinc(x):
    px = math.pi * x
    return 1.0 if px == 0.0 else math.sin(px) / px


def _kernel(kind):
    A = abs
    table = {
        0: (lambda x: 1.0 if -0.5 < x <= 0.5 else 0.0, 0.5),
        1: (lambda x: 1.0 - A(x) if A(x) < 1.0 else 0.0, 1.0),
        2: (lambda x: 0.54 + 0.46 * math.cos(math.pi * x), 1.0),
        3: (lambda x: math.exp(-2.0 * x * x) * math.sqrt(0.6366197723675814), 1.25),
        4: (lambda x: 0.75 - A(x) * A(x) if A(x) < 0.5 else (0.5 * (A(x) - 1.5) * (A(x) - 1.5) if A(x) < 1.5 else 0.0), 1.5),
        5: (lambda x: 0.5 * A(x) * A(x) * A(x) - A(x) * A(x) + 2.0 / 3.0 if A(x) < 1.0 else ((2.0 - A(x)) * (2.0 - A(x)) * (2.0 - A(x)) / 6.0 if A(x) < 2.0 else 0.0), 2.0),
        6: (lambda x: 2.0 * A(x) * A(x) * A(x) - 3.0 * A(x) * A(x) + 1.0 if A(x) < 1.0 else 0.0, 1.0),
        8: (lambda x: 1.0 if x == 0.0 else (sinc(A(x)) * sinc(A(x) / 3.0) if A(x) < 3.0 else 0.0), 3.0),
        9: (lambda x: (7.0 * A(x) * A(x) * A(x) - 12.0 * A(x) * A(x) + 16.0 / 3.0) / 6.0 if A(x) < 1.0 else ((-(7.0 / 3.0) * A(x) * A(x) * A(x) + 12.0 * A(x) * A(x) - 20.0 * A(x) + 32.0 / 3.0) / 6.0 if A(x) < 2.0 else 0.0), 2.0),
        10: (sinc, 4.0),
        12: (lambda x: 0.5 + 0.5 * math.cos(math.pi * x), 1.0),
        13: (lambda x: 0.5 * ((3.0 * A(x) - 5.0) * A(x) * A(x) + 2.0) if A(x) < 1.0 else (0.5 * (((5.0 - A(x)) * A(x) - 8.0) * A(x) + 4.0) if A(x) < 2.0 else 0.0), 2.0),
    }
    table[7] = table[5]
    table[11] = table[6]
    return table[kind]


def contributions(i, scale, support, kernel, n):
    c = i / scale
    shrink = scale < 1.0
    w = support / scale if shrink else support
    f = 1.0 / scale
    out = []
    for j in range(math.ceil(c - w), math.floor(c + w) + 1):
        d = c - j
        weight = kernel(d / f) / f if shrink else kernel(d)
        r = -j if j < 0 else (2 * n - j - 1 if j >= n else j)
        out.append((min(max(r, 0), n - 1), weight))
    total = 0.0
    for _, wt in out:
        total += wt
    if total != 0.0:
        out = [(r, wt / total) for r, wt in out]
    return out


def rounded(samples, weights):
    """samples: list of arrays (one per contribution), in list order."""
    acc = samples[0].astype(np.float64) * weights[0]
    flat = np.ones(samples[0].shape, dtype=bool)
    for s, wt in zip(samples[1:], weights[1:]):
        flat &= s == samples[0]
        acc = acc + s.astype(np.float64) * wt
    v = np.clip(np.trunc(acc), 0, 255).astype(np.uint8)
    return np.where(flat, samples[0], v)


def filter_zoom(planes, dw, dh, kind):
    """planes: (sh, sw, ch) uint8 samples (already expanded)."""
    kernel, support = _kernel(kind)
    sh, sw, ch = planes.shape
    sx, sy = dw / sw, dh / sh
    tmp = np.zeros((sh, dw, ch), dtype=np.uint8)
    for x in range(dw):
        lst = contributions(x, sx, support, kernel, sw)
        tmp[:, x] = rounded([planes[:, r] for r, _ in lst], [w for _, w in lst])
    out = np.zeros((dh, dw, ch), dtype=np.uint8)
    for y in range(dh):
        lst = contributions(y, sy, support, kernel, sh)
        out[y] = rounded([tmp[r] for r, _ in lst], [w for _, w in lst])
    return out


def run(args):
    op, tname = args[0], args[1]
    sw, sh, dw, dh, ch = (int(v) for v in args[2:7])
    if op.startswith("filter"):
        parts = op[len("filter"):].split("-")
        kind = int(parts[0])
        form = parts[1] if len(parts) > 1 else ""
        raw = np.fromfile(args[7], dtype=np.uint8)
        if form == "bit":
            rb = (sw + 7) // 8
            bits = np.unpackbits(raw[:rb * sh].reshape(sh, rb), axis=1)[:, :sw]
            planes = np.where(bits == 0, 255, 0).astype(np.uint8)[:, :, None]
        elif form in ("pal", "palbgr"):
            idx = raw[:sw * sh].reshape(sh, sw)
            pal = raw[sw * sh:sw * sh + 1024].reshape(256, 4)  # blue, green, red, reserved
            order = [0, 1, 2] if form == "palbgr" else [2, 1, 0]
            planes = pal[idx][:, :, order]
        else:
            planes = raw.reshape(sh, sw, ch)
        filter_zoom(planes, dw, dh, kind).tofile(args[8])
        return
    _run_typed(op, tname, sw, sh, dw, dh, ch, args)


def _run_typed(op, tname, sw, sh, dw, dh, ch, args):
    dtype = TYPES[tname]
    if op == "bilinear1":
        packed = np.fromfile(args[7], dtype=np.uint8).reshape(sh, (sw + 7) // 8)
        bilinear1(packed, sw, sh, dw, dh).tofile(args[8])
        return
    img = np.fromfile(args[7], dtype=dtype).reshape(sh, sw, ch)
    if op.startswith("cv-"):
        import cv2
        if op == "cv-nearest":
            out = cv2.resize(img, (dw, dh), interpolation=cv2.INTER_NEAREST)
        elif op == "cv-area":
            out = cv2.resize(img, (dw, dh), interpolation=cv2.INTER_AREA)
        else:
            sx, sy = bilinear_scale(sw, dw), bilinear_scale(sh, dh)
            mx = np.tile((np.arange(dw) * sx).astype(np.float32), (dh, 1))
            my = np.tile((np.arange(dh) * sy).astype(np.float32)[:, None], (1, dw))
            out = cv2.remap(img, mx, my, interpolation=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
        out = out.reshape(dh, dw, ch)
    else:
        out = {"nearest": nearest, "bilinear": bilinear, "box": box, "area": area, "bicubic": bicubic}[op](img, dw, dh)
    np.ascontiguousarray(out).tofile(args[8])


def main():
    if sys.argv[1] == "--batch":
        with open(sys.argv[2]) as f:
            for line in f:
                if line.strip():
                    run(line.split())
    else:
        run(sys.argv[1:])


if __name__ == "__main__":
    main()
