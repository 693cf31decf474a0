#!/usr/bin/python3
"""Reference resizes for the resize tests.

  resize_reference.py OP TYPE SW SH DW DH CH IN OUT
  resize_reference.py --batch LIST     one such line of arguments per line

OP is one of
  nearest, bilinear, box, area, bilinear1   independent ports of the
      resampling rules (positions without a half-sample offset, double
      arithmetic in the stated order, truncation of integer results)
  cv-nearest, cv-area, cv-bilinear          OpenCV's cv2.resize
      (INTER_NEAREST, INTER_AREA) and cv2.remap (INTER_LINEAR) with maps
      built from the bilinear position rule
TYPE is u8, u16, f32 or f64. IN holds SH rows of SW * CH samples (for
bilinear1: SH rows of (SW + 7) // 8 packed bytes); OUT receives the result
in the same layout.
"""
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


def coverage(count, scale):
    cells = []
    for i in range(count):
        a = float(i) * scale
        b = a + scale
        f = int(a)
        e = int(b + 0.99999999999)
        fw = 1.0 - (a - f)
        lw = b - int(b)
        if lw == 0.0:
            lw = 1.0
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
        r1 = int(b + 0.99999999999)
        m = r1 - r0
        wv = [0.0] * (int(ys + 2.0))
        wv[0] = 1.0 - (a - r0)
        for j in range(1, m - 1):
            wv[j] = 1.0
        last = b - int(b)
        if last == 0.0:
            last = 1.0
        wv[m - 1 if m > 2 else 1] = last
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


def run(args):
    op, tname = args[0], args[1]
    sw, sh, dw, dh, ch = (int(v) for v in args[2:7])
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
        out = {"nearest": nearest, "bilinear": bilinear, "box": box, "area": area}[op](img, dw, dh)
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
