#!/usr/bin/python3
"""Exact spans of polygons for the scan-conversion tests.

Reads polygons from the file named by the first argument, one a line:
"case x0 y0 x1 y1 ..." (hexadecimal floats), and writes one line per span to the second:
"case row xLeft xRight xFirst xLast near". Row r is sampled on y = r + 0.5;
an edge from (xa, ya) to (xb, yb), ya < yb, crosses row r when
ya <= r + 0.5 < yb (a vertex on a centre line counts as above it, horizontal
edges never cross). The crossings are exact fractions, sorted and paired
from the left; a pair gives the columns trunc(left) to trunc(right) when the
first is not beyond the last. `near` is 1 when a crossing lies within 1e-9
of an integer, where the accumulated floating-point crossing of the code
under test may truncate the other way.
"""
import math
import sys
from fractions import Fraction


def trunc(v):
    return math.trunc(v)


def spans(points):
    n = len(points)
    ys = [p[1] for p in points]
    first = math.ceil(min(ys) - Fraction(1, 2))
    last = math.floor(max(ys) - Fraction(1, 2))
    out = []
    for r in range(first, last + 1):
        c = r + Fraction(1, 2)
        xs = []
        for e in range(n):
            (xa, ya), (xb, yb) = points[e], points[(e + 1) % n]
            if ya == yb:
                continue
            if ya > yb:
                xa, ya, xb, yb = xb, yb, xa, ya
            if ya <= c < yb:
                xs.append(xa + (c - ya) * (xb - xa) / (yb - ya))
        xs.sort()
        for i in range(0, len(xs) - 1, 2):
            left, right = xs[i], xs[i + 1]
            a, b = trunc(left), trunc(right)
            if a <= b:
                near = any(abs(v - round(v)) < Fraction(1, 10**9) for v in (left, right))
                out.append((r, float(left), float(right), a, b, 1 if near else 0))
    return out


def main():
    with open(sys.argv[1]) as f, open(sys.argv[2], "w") as g:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            case = parts[0]
            values = [Fraction(float.fromhex(v)) for v in parts[1:]]
            points = list(zip(values[0::2], values[1::2]))
            for s in spans(points):
                g.write("%s %d %.17g %.17g %d %d %d\n" % ((case,) + s))


if __name__ == "__main__":
    main()
