#!/usr/bin/python3
"""numpy references of the gray conversions, lookup tables, crossover matrix,
histograms, 1-bit counts and channel statistics, written from their rules.

Usage: gray_lut_reference.py DIR
  DIR/cases.txt: one case per line, "id op type width height channels
  key=value...". type is u8, u16, f32 or f64. DIR/<id>.in holds the image,
  rows without padding (1-bit images: rows of (width + 7) / 8 bytes); ops
  with tables read DIR/<id>.tables (the tables one after another, 256 or
  65536 entries of the sample type each; 768 bytes for the crossover) and
  the crossover DIR/<id>.matrix (12 doubles). The result goes to
  DIR/<id>.out:
    luma, weighted        the image after the in-place conversion
    single, singleweighted  the one-channel gray image
    luts, meanbright, crossover  the image after the tables
    hist, lumahist        uint32 counts (hist: every channel's in turn)
    histdouble            uint32 counts of every channel, then the minimums
                          and maximums as doubles
    onebit                uint32 count of zeros, then of ones
    stats                 the means, then the deviations, as doubles
"""
import os
import sys

import numpy as np

TYPES = {"u8": np.uint8, "u16": np.uint16, "f32": np.float32, "f64": np.float64}


def luma(r, g, b):
    # g * 0.587 + r * 0.299, then + b * 0.114, in doubles, truncated.
    v = g.astype(np.float64) * 0.587 + r.astype(np.float64) * 0.299
    v = v + b.astype(np.float64) * 0.114
    return np.trunc(v)


def rgb(img, bgr):
    r, g, b = img[..., 0], img[..., 1], img[..., 2]
    return (b, g, r) if bgr else (r, g, b)


def weighted(img, p, smax):
    w = [int(np.trunc(float(p[k]) * 1024.0)) for k in ("wr", "wg", "wb")]
    r, g, b = (c.astype(np.int64) for c in rgb(img, p["bgr"] == "1"))
    v = (w[0] * r + w[1] * g + w[2] * b) >> 10
    return np.clip(v, 0, smax)


def run(case, folder):
    cid, op, tname, width, height, channels, p = case
    dt = TYPES[tname]
    path = os.path.join(folder, cid)
    raw = np.fromfile(path + ".in", dtype=np.uint8 if op == "onebit" else dt)
    smax = np.iinfo(dt).max if dt in (np.uint8, np.uint16) else None
    if op == "onebit":
        rows = raw.reshape(height, (width + 7) // 8)
        bits = np.unpackbits(rows, axis=1)[:, :width]
        ones = int(bits.sum())
        return np.array([width * height - ones, ones], dtype=np.uint32)
    img = raw.reshape(height, width, channels)
    bgr = p.get("bgr") == "1"
    if op == "luma":
        out = img.copy()
        g = luma(*rgb(img, bgr)).astype(dt)
        for c in range(3):
            out[..., c] = g
        return out
    if op == "single":
        r, g, b = (c.astype(np.uint32) for c in rgb(img, bgr))
        return ((306 * r + 601 * g + 117 * b) >> 10).astype(dt)
    if op == "weighted":
        out = img.copy()
        g = weighted(img, p, smax).astype(dt)
        for c in range(3):
            out[..., c] = g
        return out
    if op == "singleweighted":
        return weighted(img, p, smax).astype(dt)
    if op == "luts":
        size = int(smax) + 1
        tables = np.fromfile(path + ".tables", dtype=dt).reshape(channels, size)
        out = img.copy()
        for c in range(channels):
            if p["use"][c] == "1":
                out[..., c] = tables[c][img[..., c]]
        return out
    if op == "meanbright":
        table = np.fromfile(path + ".tables", dtype=np.uint8).astype(np.int64)
        s = img[..., :3].astype(np.int64)
        m = s.sum(axis=2) // 3
        d = (m - table[m])[..., None]
        out = img.copy()
        out[..., :3] = np.clip(s - d, 0, 255).astype(np.uint8)
        return out
    if op == "crossover":
        if p.get("tables") == "1":
            t = np.fromfile(path + ".tables", dtype=np.uint8).reshape(3, 256)
        else:
            t = np.tile(np.arange(256, dtype=np.uint8), (3, 1))
        m = np.fromfile(path + ".matrix", dtype=np.float64).reshape(3, 4)
        x = [t[c][img[..., c]].astype(np.float64) for c in range(3)]
        out = np.empty_like(img)
        for r in range(3):
            v = m[r, 0] * x[0] + m[r, 1] * x[1] + m[r, 2] * x[2] + m[r, 3]
            out[..., r] = np.trunc(np.clip(v, 0, 255)).astype(np.uint8)
        return out
    if op == "hist":
        size = int(smax) + 1
        return np.concatenate([np.bincount(img[..., c].ravel(), minlength=size) for c in range(channels)]).astype(
            np.uint32)
    if op == "lumahist":
        size = int(smax) + 1
        g = luma(*rgb(img, bgr)).astype(np.int64)
        return np.bincount(g.ravel(), minlength=size).astype(np.uint32)
    if op == "histdouble":
        bins, mode = int(p["bins"]), int(p["mode"]) & 3
        counts, lows, highs = [], [], []
        for c in range(channels):
            v = img[..., c].ravel().astype(np.float64)
            if mode & 1:
                lo, hi = float(p["lo"]), float(p["hi"])
            else:
                finite = v[~np.isnan(v)]
                lo, hi = float(finite.min()), float(finite.max())
            lows.append(lo)
            highs.append(hi)
            v = v[~np.isnan(v)]
            if mode == 1:
                v = np.clip(v, lo, hi)
            if mode == 3:
                v = v[(v >= lo) & (v <= hi)]
            rng = hi - lo
            # The bin rule: bin = trunc((v - low) / range * (bins - 1)); a zero
            # range counts everything in bin 0. np.histogram with B = bins - 1
            # equal bins over [low, high] puts the same samples in the same
            # bins, the samples at `high` going to bin B.
            if rng > 0:
                idx = np.trunc((v - lo) / rng * (bins - 1)).astype(np.int64)
                idx = np.clip(idx, 0, bins - 1)
                if bins > 1:
                    ref, _ = np.histogram(v, bins=bins - 1, range=(lo, hi))
                    both = np.bincount(idx, minlength=bins)
                    # np.histogram's last bin is closed: it holds the top
                    # value too, which the rule gives its own bin.
                    merged = both[:-1].copy()
                    merged[-1] += both[-1]
                    assert abs(int((merged - ref).sum())) == 0 and np.abs(merged - ref).max() <= 2, (merged, ref)
            else:
                idx = np.zeros(v.shape, dtype=np.int64)
            counts.append(np.bincount(idx, minlength=bins).astype(np.uint32))
        return np.concatenate(counts).tobytes() + np.array(lows + highs, dtype=np.float64).tobytes()
    if op == "stats":
        flat = img.reshape(-1, channels).astype(np.float64)
        return np.concatenate([flat.mean(axis=0), flat.std(axis=0, ddof=0)])
    raise SystemExit("unknown op " + op)


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            cid, op, tname, w, h, ch = parts[:6]
            params = dict(kv.split("=", 1) for kv in parts[6:])
            out = run((cid, op, tname, int(w), int(h), int(ch), params), folder)
            with open(os.path.join(folder, cid + ".out"), "wb") as o:
                o.write(out if isinstance(out, bytes) else np.ascontiguousarray(out).tobytes())


if __name__ == "__main__":
    main()
