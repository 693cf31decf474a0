#!/usr/bin/python3
"""Writes median_networks.inc: the selection networks of the 3 x 3, 5 x 5
and 7 x 7 window medians as straight-line steps over the window values
v[0 .. k^2 - 1] (row by row). Each is Batcher's odd-even merge sort over
the next power of two, steps touching lines past k^2 left out (those lines
count as larger than every sample), then pruned back from the median's
line: a step whose results are never read goes, a step with one side read
keeps that side (PX_MIN keeps the smaller in a, PX_MAX the larger in b).
The same construction as MakeSelectionNetwork in median_kernels.cpp.

Usage: make_median_networks.py > median_networks.inc
"""


def batcher(n):
    ops = []
    p = 1
    while p < n:
        k = p
        while k >= 1:
            for j in range(k % p, n - k, 2 * k):
                for i in range(min(k, n - j - k)):
                    if (i + j) // (2 * p) == (i + j + k) // (2 * p):
                        ops.append((i + j, i + j + k))
            k //= 2
        p *= 2
    return ops


def pruned(n):
    size = 1
    while size < n:
        size *= 2
    ops = [(a, b) for a, b in batcher(size) if b < n]
    need = {(n - 1) // 2}
    kept = []
    for a, b in reversed(ops):
        if a in need or b in need:
            kind = "PX_CE" if a in need and b in need else ("PX_MIN" if a in need else "PX_MAX")
            kept.append("%s(%d, %d)" % (kind, a, b))
            need |= {a, b}
    kept.reverse()
    return kept


def main():
    print("// Written by make_median_networks.py; do not edit.")
    for k in (3, 5, 7):
        steps = pruned(k * k)
        print("#define PX_MEDIAN_NETWORK_%d \\" % k)
        for i in range(0, len(steps), 8):
            tail = " \\" if i + 8 < len(steps) else ""
            print("    " + " ".join(s + ";" for s in steps[i:i + 8]) + tail)


if __name__ == "__main__":
    main()
