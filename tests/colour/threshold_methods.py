#!/usr/bin/python3
"""Independent model of the fourteen global threshold methods of the
grayscale to 1-bit conversion, and of the conversion itself.

Every method is written out step by step from its rule, in the precision the
rule states: Python integers where sums and products of counts are exact,
IEEE doubles (Python floats, math.log, math.pow: the same C library as the
library's code) where the rule is real, and numpy float32 scalars for Otsu.
numpy is used for counting and packing only, never for transcendental
functions (its vectorised log may round differently from the C library).

Usage: threshold_methods.py DIR
  DIR/cases.txt holds one case per line: "id image width height method
  threshold"; DIR/<image>.gray holds width*height bytes, rows without
  padding.
  For each case the script writes DIR/<id>.bits (rows of (width + 7) / 8
  bytes, most significant bit first, padding bits 0) and prints
  "id t": the threshold byte (low 8 bits of t), or "-" for method 8, which
  has no threshold of its own.

  threshold_methods.py --skimage DIR
  Prints "id otsu li isodata mean minimum" with skimage.filters' levels for
  every case of method 0 (the image is what matters), "nan" where skimage
  gives none.
"""
import math
import os
import sys

import numpy as np

MAX_PASSES = 256


def histogram(img):
    return [int(c) for c in np.bincount(img.ravel(), minlength=256)]


# --- the methods: each returns `found` (an int, -1 when none) -------------


def m0_fixed(threshold):
    # The level is the parameter read as a signed 32-bit value.
    return threshold - (1 << 32) if threshold >= (1 << 31) else threshold


def m1_valley(h):
    p1 = 0
    for i in range(256):
        if h[i] > h[p1]:
            p1 = i
    p2 = 0
    for i in range(1, 255):
        if h[i - 1] <= h[i] and h[i + 1] <= h[i] and h[p2] * (p2 - p1) ** 2 < (i - p1) ** 2 * h[i]:
            p2 = i
    if p2 == p1:
        return p1
    lo, hi = (p1, p2) if p2 > p1 else (p2, p1)
    found = p1
    for i in range(lo, hi):
        if h[i] < h[found]:
            found = i
    return found


def level_sum(h):
    return sum(i * h[i] for i in range(256))


def m2_mean(h, n):
    return level_sum(h) // n


def m3_intermeans(h, n):
    t = float(level_sum(h) // n)
    for _ in range(MAX_PASSES):
        ls = lc = us = uc = 0
        for v in range(256):
            if v < t:
                ls += v * h[v]
                lc += h[v]
            else:
                us += v * h[v]
                uc += h[v]
        lc = lc or 1
        uc = uc or 1
        t2 = (ls / lc + us / uc) * 0.5
        if t2 == t:
            break
        t = t2
    return math.trunc(t)


def m4_otsu(h, n):
    f = np.float32
    total = f(0)
    for i in range(256):
        total = f(total + f(i * h[i]))
    best = f(0)
    found = 0
    wb = 0
    sumb = f(0)
    for i in range(256):
        wb += h[i]
        if wb == 0:
            continue
        wf = n - wb
        if wf == 0:
            break
        sumb = f(sumb + f(i * h[i]))
        mb = f(sumb / f(wb))
        mf = f(f(total - sumb) / f(wf))
        d = f(mb - mf)
        between = f(f(wb * wf) * f(d * d))
        if between > best:
            best = between
            found = i
    return found


def m5_mean_of_means(h):
    t, low, up = 1, 0, 0
    while True:
        low = (low + sum(h[:t])) // t
        up = (up + sum(h[t:])) // t
        t += 1
        if (low + up) // 2 == t or t >= 255:
            break
    return t


def m6_percentile(h, n, threshold):
    target = n * threshold // 10000
    run = 0
    for i in range(256):
        run += h[i]
        if run >= target:
            return i
    return -1


def probabilities(h, n):
    return [c / n for c in h]


def m7_entropy_sum(h, n):
    p = probabilities(h, n)
    big_p = []
    run = 0.0
    for i in range(256):
        run = run + p[i] if i else p[0]
        big_p.append(run)
    q = [1 - p[0]] + [1 - big_p[i - 1] for i in range(1, 256)]

    def f(x):
        return -x * math.log(x) if x > 0 else 0.0

    def g(x):
        return math.log(x) if x > 0 else 0.0

    occupied = [i for i in range(256) if h[i]]
    found, best = -1, None
    for i in range(occupied[0] + 1, occupied[-1]):
        if not p[i] > 0:
            continue
        e = (f(big_p[i - 1]) + f(p[i])) / big_p[i] + g(big_p[i]) + (f(q[i + 1]) + f(p[i])) / q[i] + g(q[i])
        if found < 0 or e < best:
            found, best = i, e
    return found


def m9_li(h):
    n1 = sum(h[1:])
    m = sum(i * h[i] for i in range(1, 256))
    if n1 == 0 or m == 0:
        return -1

    def mean(lo, hi):  # mean level of lo..hi-1, 0 for an empty class
        c = sum(h[lo:hi])
        return sum(i * h[i] for i in range(lo, hi)) / c if c else 0.0

    def part(lo, hi, mu):
        if mu == 0:
            return 0.0
        s = 0.0
        for i in range(lo, hi):
            s += i * h[i] * math.log(i / mu)
        return s

    a = [None, part(1, 256, m / n1)]
    for t in range(2, 256):
        a.append(part(1, t, mean(1, t)) + part(t, 256, mean(t, 256)))
    found = 1
    for t in range(2, 256):
        if a[t] < a[found]:
            found = t
    return found


def m10_minimum_error(h):
    s0 = float(sum(h))
    s1 = float(sum(i * h[i] for i in range(256)))
    s2 = float(sum(i * i * h[i] for i in range(256)))

    def sums(t):
        a = b = c = 0.0
        for i in range(0, min(t, 255) + 1):
            a += h[i]
            b += i * h[i]
            c += i * i * h[i]
        return a, b, c

    # A class left empty (one level, or a jump past either end) ends the
    # iteration with the current level: the rule has nothing to divide.
    t = math.trunc(s1 / s0)
    for _ in range(MAX_PASSES):
        a, b, _c = sums(t)
        if a == 0 or s0 - a == 0:
            break
        t2 = math.trunc((b / a + (s1 - b) / (s0 - a)) * 0.5)
        if t2 == t:
            break
        t = t2
    for _ in range(MAX_PASSES):
        a, b, c = sums(t)
        if a == 0 or s0 - a == 0:
            break
        mu = b / a
        nu = (s1 - b) / (s0 - a)
        p = a / s0
        q = (s0 - a) / s0
        sigma2 = c / a - mu * mu
        tau2 = (s2 - c) / (s0 - a) - nu * nu
        if sigma2 <= 0 or tau2 <= 0:
            break  # a class of one level: no spread to weigh
        w0 = 1 / sigma2 - 1 / tau2
        w1 = mu / sigma2 - nu / tau2
        w2 = (mu * mu) / sigma2 - (nu * nu) / tau2 + math.log(sigma2 * (q * q) / (tau2 * (p * p)))
        d = w1 * w1 - w0 * w2
        if d < 0 or w0 == 0:
            break
        t2 = math.trunc((w1 + math.sqrt(d)) / w0)
        if t2 == t:
            break
        t = t2
    return t


def m11_cooccurrence(img):
    height, width = img.shape
    c = np.zeros((256, 256), dtype=np.int64)
    a = img.astype(np.int64)
    np.add.at(c, (a[:, :-1], a[:, 1:]), 1)  # right neighbour
    np.add.at(c, (a[:, 1:], a[:, :-1]), 1)  # left neighbour
    np.add.at(c, (a[1:, :], a[:-1, :]), 1)  # upper neighbour
    found, best = 0, 0.0
    for t in range(256):
        aa = int(c[:t, :t].sum())
        bb = int(c[:t, t:].sum())
        cc = int(c[t:, t:].sum())
        dd = int(c[t:, :t].sum())
        if aa + bb == 0 or cc + dd == 0:
            continue
        v = dd / (dd + cc) + bb / (aa + bb)
        if best == 0 or v < best:
            best, found = v, t
    return found


def m12_entropy_balance(h, n):
    p = probabilities(h, n)
    occupied = [i for i in range(256) if p[i] > 0]
    if not occupied:
        return -1
    first = occupied[0]

    def e(t):  # None where undefined
        big_p = 0.0
        for i in range(t + 1):
            big_p += p[i]
        q = 1 - big_p
        if q == 0 and t < 255:
            return None
        hb = 0.0
        for i in range(t + 1):
            if p[i] > 0:
                hb -= (p[i] / big_p) * math.log(p[i] / big_p)
        hw = 0.0
        if t < 255:
            for i in range(t + 1, 256):
                if p[i] > 0:
                    hw -= (p[i] / q) * math.log(p[i] / q)
        return abs(hb - hw)

    found, best = first, e(first)
    for t in range(first + 1, 256):
        v = e(t)
        if v is not None and best is not None and v < best:
            found, best = t, v
    return found


def orders(start, step, stop, inclusive):
    out, a = [], start
    while (a <= stop) if inclusive else (a < stop):
        out.append(a)
        a += step
    return out


def m13_renyi(h, n):
    p = probabilities(h, n)
    levels = [i for i in range(256) if p[i] > 0]
    cum = []
    run = 0.0
    for i in range(256):
        run += p[i]
        cum.append(run)

    def family(alphas):
        best, best_t = 0.0, 0
        for alpha in alphas:
            for t in range(255):
                big_p = cum[t]
                q = 0.0
                for i in range(t + 1, 256):
                    q += p[i]
                if big_p == 0 or q == 0:
                    continue
                sa = 0.0
                sb = 0.0
                for i in levels:
                    if i <= t:
                        sa += math.pow(p[i] / big_p, alpha)
                    else:
                        sb += math.pow(p[i] / q, alpha)
                hv = (math.log(sa) + math.log(sb)) / (1 - alpha)
                if hv > best:
                    best, best_t = hv, t
        return best_t

    f1 = orders(0.1, 0.1, 0.9, True)
    f2 = orders(0.9995, 0.0002, 1.0005, True)
    f3 = orders(5.0, 10.0, 100.0, False)
    assert (len(f1), len(f2), len(f3)) == (9, 6, 10)
    ta, tb, tc = sorted([family(f1), family(f2), family(f3)])
    pa, pc = cum[ta], cum[tc]
    w = pc - pa
    d1, d2 = tb - ta, tc - tb
    if d1 <= 5 and d2 <= 5:
        b1, b2, b3 = 1, 2, 1
    elif d1 <= 5 < d2:
        b1, b2, b3 = 0, 1, 3
    elif d2 <= 5 < d1:
        b1, b2, b3 = 3, 1, 0
    else:
        b1, b2, b3 = 1, 2, 1
    return math.trunc(ta * (pa + w * b1 / 4) + tb * w * b2 / 4 + tc * (1 - pc + w * b3 / 4))


def find_level(img, method, threshold):
    h = histogram(img)
    n = img.size
    if method == 0:
        return m0_fixed(threshold)
    if method == 1:
        return m1_valley(h)
    if method == 2:
        return m2_mean(h, n)
    if method == 3:
        return m3_intermeans(h, n)
    if method == 4:
        return m4_otsu(h, n)
    if method == 5:
        return m5_mean_of_means(h)
    if method == 6:
        return m6_percentile(h, n, threshold)
    if method == 7:
        return m7_entropy_sum(h, n)
    if method == 9:
        return m9_li(h)
    if method == 10:
        return m10_minimum_error(h)
    if method == 11:
        return m11_cooccurrence(img)
    if method == 12:
        return m12_entropy_balance(h, n)
    if method == 13:
        return m13_renyi(h, n)
    return -1


def adaptive(img, threshold):
    """Method 8: a running mean along a serpentine walk; 1 where the pixel is
    at least factor times the mean."""
    height, width = img.shape
    factor = (100 - threshold / 100) / 100
    s = float(math.trunc(width * 0.125))
    out = np.zeros((height, width), dtype=np.uint8)
    if s == 0:
        out[:] = 1
        return out
    r = 127 * s
    avg = r / s
    for y in range(height):
        row = [int(v) for v in img[y]]
        xs = range(width) if y % 2 == 0 else range(width - 1, -1, -1)
        for x in xs:
            v = row[x]
            r = r - avg + v
            avg = r / s
            out[y, x] = 1 if v >= factor * avg else 0
    return out


def convert(img, method, threshold):
    """(threshold byte or None, 0/1 image)."""
    if method == 8:
        return None, adaptive(img, threshold)
    t = min(find_level(img, method, threshold) + 1, 255)
    return t & 0xFF, (img.astype(np.int64) >= t).astype(np.uint8)


def read_cases(folder):
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            if line.strip():
                cid, name, w, h, method, threshold = line.split()
                img = np.fromfile(os.path.join(folder, name + ".gray"), dtype=np.uint8)
                yield cid, img.reshape(int(h), int(w)), int(method), int(threshold)


def skimage_levels(folder):
    from skimage import filters

    def level(fn, img):
        try:
            v = fn(img)
        except Exception:  # no level (one gray value, no two peaks)
            return float("nan")
        return float(v)

    for cid, img, method, _ in read_cases(folder):
        if method != 0:
            continue
        vals = [level(fn, img) for fn in (filters.threshold_otsu, filters.threshold_li, filters.threshold_isodata,
                                          filters.threshold_mean, filters.threshold_minimum)]
        print(cid, " ".join("%.6f" % v for v in vals))


def main():
    if sys.argv[1] == "--skimage":
        skimage_levels(sys.argv[2])
        return
    folder = sys.argv[1]
    for cid, img, method, threshold in read_cases(folder):
        t, bits = convert(img, method, threshold)
        np.packbits(bits, axis=1).tofile(os.path.join(folder, cid + ".bits"))
        print(cid, "-" if t is None else t)


if __name__ == "__main__":
    main()
