#!/usr/bin/env python3
"""Writes the WMF test files of the metafile reader, record by record from
the MS-WMF layouts:
  shapes.wmf  placeable, 64 x 48 units at 96 units per inch: pens, brushes,
              rectangles, an ellipse, polygons, a polyline and lines
  bitmap.wmf  placeable, 32 x 24 units: a 24-bit DIB through META_STRETCHDIB
              and a PATCOPY META_DIBBITBLT
Each drawing reaches the edges of its window, since wmf2gd crops to what is
drawn.
  many.wmf    placeable, 400 x 300 units: 10,000 filled shapes (benchmark)
Run: python3 make_fixtures.py [folder]"""
import os
import struct
import sys


class Wmf:
    def __init__(self):
        self.records = []
        self.objects = 0
        self.free = []

    def rec(self, fn, payload=b""):
        if len(payload) % 2:
            payload += b"\0"
        self.records.append(struct.pack("<IH", 3 + len(payload) // 2, fn) + payload)

    def words(self, fn, *values):
        self.rec(fn, struct.pack("<%dh" % len(values), *values))

    def _slot(self):
        if self.free:
            return self.free.pop(0)
        self.objects += 1
        return self.objects - 1

    def pen(self, colour, width=1, style=0):
        self.rec(0x02FA, struct.pack("<HhhI", style, width, 0, colour))
        return self._slot()

    def brush(self, colour, style=0):
        self.rec(0x02FC, struct.pack("<HIH", style, colour, 0))
        return self._slot()

    def select(self, slot):
        self.rec(0x012D, struct.pack("<H", slot))

    def delete(self, slot):
        self.rec(0x01F0, struct.pack("<H", slot))
        self.free.append(slot)
        self.free.sort()

    def window(self, w, h):
        self.words(0x0103, 8)           # SETMAPMODE anisotropic
        self.words(0x020B, 0, 0)        # SETWINDOWORG y, x
        self.words(0x020C, h, w)        # SETWINDOWEXT y, x

    def rectangle(self, l, t, r, b):
        self.words(0x041B, b, r, t, l)

    def ellipse(self, l, t, r, b):
        self.words(0x0418, b, r, t, l)

    def polygon(self, pts, fn=0x0324):
        self.rec(fn, struct.pack("<h", len(pts)) + b"".join(struct.pack("<hh", x, y) for x, y in pts))

    def polyline(self, pts):
        self.polygon(pts, 0x0325)

    def polypolygon(self, polys):
        payload = struct.pack("<H", len(polys)) + b"".join(struct.pack("<H", len(p)) for p in polys)
        payload += b"".join(struct.pack("<hh", x, y) for p in polys for x, y in p)
        self.rec(0x0538, payload)

    def line(self, x0, y0, x1, y1):
        self.words(0x0214, y0, x0)
        self.words(0x0213, y1, x1)

    def stretch_dib(self, x, y, w, h, dib_w, dib_h, rows):
        stride = (dib_w * 3 + 3) & ~3
        header = struct.pack("<IiiHHIIiiII", 40, dib_w, dib_h, 1, 24, 0, stride * dib_h, 0, 0, 0, 0)
        bits = b"".join(row + b"\0" * (stride - len(row)) for row in rows)
        self.rec(0x0F43, struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, dib_h, dib_w, 0, 0, h, w, y, x) + header + bits)

    def patblt(self, x, y, w, h):
        self.rec(0x0940, struct.pack("<Ihhhhhhh", 0x00F00021, 0, 0, 0, h, w, y, x))

    def data(self):
        body = b"".join(self.records) + struct.pack("<IH", 3, 0)
        largest = max(len(r) for r in self.records + [b"\0" * 6]) // 2
        header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, self.objects, largest, 0)
        return header + body


def placeable(w, h, inch, wmf):
    words = struct.unpack("<10H", struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, w, h, inch, 0))
    checksum = 0
    for v in words:
        checksum ^= v
    return struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, w, h, inch, 0, checksum) + wmf.data()


def shapes():
    m = Wmf()
    m.window(64, 48)
    red = m.pen(0x0000C0)
    blue = m.brush(0xFF0000)
    m.select(red)
    m.select(blue)
    m.rectangle(2, 2, 22, 16)
    hollow = m.brush(0, style=1)  # BS_NULL: wmf2gd leaves filled ellipses empty too
    m.select(hollow)
    m.ellipse(26, 2, 50, 20)
    m.delete(blue)
    yellow = m.brush(0x00E0E0)
    m.select(yellow)
    m.polygon([(4, 24), (24, 22), (14, 44)])
    m.polypolygon([[(30, 26), (46, 26), (46, 42), (30, 42)], [(52, 26), (62, 26), (57, 40)]])
    black = m.pen(0x000000)
    m.select(black)
    m.polyline([(2, 46), (20, 30), (40, 46)])
    m.line(50, 4, 62, 20)
    m.polyline([(0, 0), (63, 0), (63, 47), (0, 47), (0, 0)])  # the drawing fills the window
    return placeable(64, 48, 96, m)


def bitmap():
    m = Wmf()
    m.window(32, 24)
    rows = []
    for y in range(8):  # bottom-up rows of an 8 x 8 DIB in four colour bands
        row = b""
        for x in range(8):
            b, g, r = (255 if x < 4 else 0), (255 if y < 4 else 0), 128
            row += bytes((b, g, r))
        rows.append(row)
    m.stretch_dib(2, 2, 8, 8, 8, 8, rows)  # unscaled: wmf2gd smooths scaled bitmaps
    m.select(m.brush(0x0080FF))
    m.patblt(18, 2, 12, 20)
    m.select(m.pen(0x000000))
    m.polyline([(0, 0), (31, 0), (31, 23), (0, 23), (0, 0)])  # the drawing fills the window
    return placeable(32, 24, 96, m)


def many():
    m = Wmf()
    m.window(400, 300)
    pen = m.pen(0x000000)
    m.select(pen)
    for i in range(10000):
        x, y = (i * 37) % 380, (i * 53) % 280
        if i % 50 == 0:
            if i:
                m.select(pen)
                m.delete(brush)
            brush = m.brush((i * 2654435761) & 0xFFFFFF)
            m.select(brush)
        if i % 3 == 0:
            m.rectangle(x, y, x + 20, y + 16)
        elif i % 3 == 1:
            m.ellipse(x, y, x + 18, y + 18)
        else:
            m.polygon([(x, y + 16), (x + 10, y), (x + 20, y + 16)])
    return placeable(400, 300, 96, m)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in (("shapes.wmf", shapes), ("bitmap.wmf", bitmap), ("many.wmf", many)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
