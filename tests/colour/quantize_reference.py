#!/usr/bin/python3
"""Reference results of the colour quantisers and the palette mapper, written
from their descriptions without the library: the five-level cube tree with
its 1-based min-heap merge, the eight-level octree, the serpentine error
diffusion mapper, and a numpy brute-force nearest-entry search.

Images are raw files of width * height * 3 bytes (R, G, B); palettes raw
files of count * 3 bytes. Prints whitespace-separated integers.

Usage:
  quantize_reference.py cube W H COLORS IMAGE      -> found, then COLORS x (r g b)
  quantize_reference.py octree W H COLORS IMAGE    -> found, then found x (r g b)
  quantize_reference.py map W H DITHER LIMIT IMAGE PALETTE  -> W*H indices
  quantize_reference.py nearest W H IMAGE PALETTE  -> W*H indices
"""
import sys


def read(path):
    with open(path, "rb") as f:
        return list(f.read())


def cube(w, h, colors, img):
    # Level l has 8^l cubes; cube i of level l has parent i >> 3 on level l-1.
    levels = [[{"s": [0, 0, 0], "pix": 0, "tot": 0, "mask": 0} for _ in range(8 ** l)] for l in range(6)]
    for n in range(w * h):
        r, g, b = img[3 * n:3 * n + 3]
        key = 0
        for j in range(5):
            bit = 7 - j
            key = (key << 3) | (((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1)
        c = levels[5][key]
        c["s"] = [c["s"][0] + r, c["s"][1] + g, c["s"][2] + b]
        c["pix"] += 1
    heap = [None]
    for i in range(32768):
        c = levels[5][i]
        if c["pix"] == 0:
            continue
        heap.append((5, i))
        c["tot"] = c["pix"]
        idx = i
        for l in range(5, 0, -1):
            p = levels[l - 1][idx >> 3]
            p["tot"] += c["pix"]
            p["mask"] |= 1 << (idx & 7)
            idx >>= 3

    def key_of(e):
        return levels[e[0]][e[1]]["tot"]

    def sift(k):
        n = len(heap) - 1
        moving = heap[k]
        while k <= n // 2:
            child = 2 * k
            if child < n and key_of(heap[child]) > key_of(heap[child + 1]):
                child += 1
            if key_of(moving) <= key_of(heap[child]):
                break
            heap[k] = heap[child]
            k = child
        heap[k] = moving

    for k in range(len(heap) - 1, 0, -1):
        sift(k)
    while len(heap) - 1 > colors:
        l, i = heap[1]
        pl, pi = max(l - 1, 0), i >> 3
        child, parent = levels[l][i], levels[pl][pi]
        if parent["pix"]:
            last = heap.pop()
            if len(heap) > 1:
                heap[1] = last
        else:
            heap[1] = (pl, pi)
        parent["pix"] += child["pix"]
        parent["s"] = [a + b for a, b in zip(parent["s"], child["s"])]
        parent["mask"] &= ~(1 << (i & 7))
        if len(heap) > 1:
            sift(1)
    found = len(heap) - 1
    pal = []

    def assign(i, l):
        c = levels[l][i]
        if l < 5:
            for ch in range(7, -1, -1):
                if c["mask"] & (1 << ch):
                    assign(8 * i + ch, l + 1)
        if c["pix"]:
            pal.append([(s + c["pix"] // 2) // c["pix"] for s in c["s"]])

    assign(0, 0)
    pal += [[0, 0, 0]] * (colors - len(pal))
    return found, pal[:colors]


def octree(w, h, colors, img):
    lists = [[] for _ in range(9)]
    state = {"leaves": 0}

    def node(level):
        nd = {"leaf": level == 8, "n": 0, "s": [0, 0, 0], "kids": [None] * 8}
        if level == 8:
            state["leaves"] += 1
        else:
            lists[level].insert(0, nd)
        return nd

    root = None
    for n in range(w * h):
        r, g, b = img[3 * n:3 * n + 3]
        if root is None:
            root = node(0)
        nd, level = root, 0
        while not nd["leaf"]:
            shift = 7 - level
            ci = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1)
            if nd["kids"][ci] is None:
                nd["kids"][ci] = node(level + 1)
            nd, level = nd["kids"][ci], level + 1
        nd["n"] += 1
        nd["s"] = [nd["s"][0] + r, nd["s"][1] + g, nd["s"][2] + b]
        while state["leaves"] > colors:
            lv = 7
            while lv > 0 and not lists[lv]:
                lv -= 1
            red = lists[lv].pop(0)
            kids = [k for k in red["kids"] if k is not None]
            for k in kids:
                red["n"] += k["n"]
                red["s"] = [a + b for a, b in zip(red["s"], k["s"])]
            red["kids"] = [None] * 8
            red["leaf"] = True
            state["leaves"] -= len(kids) - 1
    pal = []

    def walk(nd):
        if nd is None:
            return
        if nd["leaf"]:
            pal.append([s // nd["n"] for s in nd["s"]])
            return
        for k in nd["kids"]:
            walk(k)

    walk(root)
    return state["leaves"], pal


def nearest_one(pal, c):
    best, bd = 0, None
    for i, p in enumerate(pal):
        d = sum((a - b) ** 2 for a, b in zip(p, c))
        if bd is None or d < bd:
            best, bd = i, d
    return best


def map_image(w, h, dither, limit, img, pal):
    out = [0] * (w * h)
    cache = {}
    cur = [[0, 0, 0] for _ in range(w + 2)]
    for y in range(h):
        nxt = [[0, 0, 0] for _ in range(w + 2)]
        fwd = y % 2 == 0
        d = 1 if fwd else -1
        xs = range(w) if fwd else range(w - 1, -1, -1)
        for x in xs:
            p = img[3 * (y * w + x):3 * (y * w + x) + 3]
            e = cur[x + 1]
            if dither:
                a = [min(255, max(0, p[k] + ((e[k] + 8) >> 4))) for k in range(3)]
            else:
                a = [min(255, max(0, p[k] + (e[k] >> 1))) for k in range(3)]
            key = ((a[0] >> 3) << 10) | ((a[1] >> 3) << 5) | (a[2] >> 3)
            if key not in cache:
                cache[key] = nearest_one(pal, a)
            idx = cache[key]
            out[y * w + x] = idx
            for k in range(3):
                err = max(-limit, min(limit, a[k] - pal[idx][k]))
                if dither:
                    cur[x + 1 + d][k] += 7 * err
                    nxt[x + 1 - d][k] += 3 * err
                    nxt[x + 1][k] += 5 * err
                    nxt[x + 1 + d][k] += err
                else:
                    cur[x + 1 + d][k] += err
                    nxt[x + 1][k] += err
        cur = nxt
    return out


def nearest(w, h, img, pal):
    import numpy as np  # only this mode needs it

    px = np.array(img, dtype=np.int64).reshape(-1, 1, 3)
    pl = np.array(pal, dtype=np.int64).reshape(1, -1, 3)
    dist = ((px - pl) ** 2).sum(axis=2)
    return list(np.argmin(dist, axis=1))  # argmin gives the first of equal minima


def main():
    mode, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode in ("cube", "octree"):
        colors, img = int(sys.argv[4]), read(sys.argv[5])
        found, pal = (cube if mode == "cube" else octree)(w, h, colors, img)
        print(found, " ".join(str(v) for e in pal for v in e))
    elif mode == "map":
        dither, limit, img, raw = int(sys.argv[4]), int(sys.argv[5]), read(sys.argv[6]), read(sys.argv[7])
        pal = [raw[i:i + 3] for i in range(0, len(raw), 3)]
        print(" ".join(str(v) for v in map_image(w, h, dither, limit, img, pal)))
    elif mode == "nearest":
        img, raw = read(sys.argv[4]), read(sys.argv[5])
        pal = [raw[i:i + 3] for i in range(0, len(raw), 3)]
        print(" ".join(str(int(v)) for v in nearest(w, h, img, pal)))


main()
