#!/usr/bin/env python3
"""Writes synthetic Photo CD image packs and overview files, and the pixels
each must decode to, worked out here from the file layout on its own.

Usage: make_pcd.py OUTDIR [--corpus]

Image pack layout written (sectors of 2048 bytes):
  bytes 2048..2050 "PCD", byte 0x0E02 the rotation attribute (0..3);
  sector 4 Base/16 (192 x 128), sector 23 Base/4 (384 x 256), sector 96
  Base (768 x 512): each h / 2 groups of two luma rows and one row of C1
  and of C2 (half width);
  4 sectors after Base: 4Base residuals; 12 sectors after the sector in
  which the 4Base stop row was read: 16Base residuals.
Residual section: tables (count - 1, then per entry length - 1, a 16-bit
left-aligned code, a signed value), two 16-bit words, then rows: 23 one
bits and a zero, a 16-bit header (bits 2..14 the row number), and the
codes. A reader takes the plane from the first two bits after the header,
so the first code of a row starts with those bits (00 luma, 10 C1, 11 C2).
A row header naming the stop row (1024, 2048) ends the section.

Overview: "PCD_OPA", the count at bytes 10-11 (big-endian), the rotation of
thumbnail i at byte 12 + i, the 192 x 128 plain thumbnails from byte 10240.

OUTDIR receives the files and manifest.txt, one case a line:
  kind file arg expected_file width height error
kind "pack" (arg: resolution) or "index" (arg: thumbnail index); the
expected file holds width * height R, G, B bytes, "-" when error is not 0.
With --corpus only a few small files (residual streams for the fuzz
harness, a header-only pack, an overview) are written, no manifest.
"""
import math
import os
import sys

import numpy as np

SECTOR = 2048
TONE = [int(v) for v in (
    "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 "
    "25 26 27 28 29 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 "
    "49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 65 66 67 68 69 70 71 72 73 74 "
    "75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90 91 92 93 95 96 97 98 99 100 "
    "101 102 103 104 105 106 107 108 109 110 111 112 114 115 116 117 118 119 120 121 122 123 124 125 126 "
    "127 128 129 130 131 132 133 135 136 137 138 139 140 141 142 143 144 145 146 147 148 149 150 151 152 "
    "153 154 155 156 157 158 159 160 161 162 163 164 165 166 167 168 169 170 171 172 173 174 175 175 176 "
    "177 178 179 180 181 182 183 184 185 186 187 187 188 189 190 191 192 193 194 194 195 196 197 198 199 "
    "199 200 201 202 203 203 204 205 206 207 207 208 209 210 210 211 212 213 213 214 215 215 216 217 218 "
    "218 219 220 220 221 222 222 223 223 224 225 225 226 227 227 228 228 229 229 230 230 231 232 232 233 "
    "233 234 234 235 235 235 236 236 237 237 238 238 238 239 239 240 240 240 241 241 242 242 242 243 243 "
    "243 243 244 244 244 245 245 245 245 246 246 246 247 247 247 247 247 248 248 248 248 249 249 249 249 "
    "249 249 250 250 250 250 250 250 251 251 251 251 251 251 252 252 252 252 252 252 252 252 252 253 253 "
    "253 253 253 253 253 253 253 254 254 254 254 254 254 254 254 254 254 254 254 255 255 255 255 255 255 "
    "255").split()]
assert len(TONE) == 351


# ---- the pixels a file must give -------------------------------------------

def upsample2x(s):
    """Doubles a plane: samples at even rows and columns, rounded means
    between them, the last column and row copies."""
    s = s.astype(np.int16)
    h, w = s.shape
    e = np.empty((h, 2 * w), np.int16)
    e[:, 0::2] = s
    e[:, 1:-1:2] = (s[:, :-1] + s[:, 1:] + 1) >> 1
    e[:, -1] = s[:, -1]
    out = np.empty((2 * h, 2 * w), np.int16)
    out[0::2] = e
    top, bot = e[:-1], e[1:]
    odd = np.empty((h - 1, 2 * w), np.int16)
    odd[:, 0::2] = (top[:, 0::2] + bot[:, 0::2] + 1) >> 1
    odd[:, 1:-2:2] = (top[:, 0:-2:2] + top[:, 2::2] + bot[:, 0:-2:2] + bot[:, 2::2] + 2) >> 2
    odd[:, -2:] = (top[:, -2:] + bot[:, -2:] + 1) >> 1
    out[1:-1:2] = odd
    out[-1] = out[-2]
    return out.astype(np.uint8)


def fix(v):
    """v in 16.16 fixed point, rounded half away from zero."""
    return int(math.copysign(math.floor(abs(v) * 65536 + 0.5), v))


_Y = np.array([fix(1.402 * i) for i in range(256)], np.int64)
_RC2 = np.array([fix(1.88 * (i - 137)) for i in range(256)], np.int64)
_GC1 = np.array([fix(-0.444066 * (i - 156)) for i in range(256)], np.int64)
_GC2 = np.array([fix(-0.95692 * (i - 137)) for i in range(256)], np.int64)
_BC1 = np.array([fix(2.289 * (i - 156)) for i in range(256)], np.int64)
_TONE = np.array(TONE, np.uint8)


def ycc_to_rgb(y, c1, c2):
    def tone(v):
        return _TONE[np.clip(v, 0, 350 * 65536) >> 16]
    out = np.empty(y.shape + (3,), np.uint8)
    for r0 in range(0, y.shape[0], 256):
        sl = slice(r0, r0 + 256)
        yy = _Y[y[sl]]
        out[sl, :, 0] = tone(yy + _RC2[c2[sl]])
        out[sl, :, 1] = tone(yy + _GC1[c1[sl]] + _GC2[c2[sl]])
        out[sl, :, 2] = tone(yy + _BC1[c1[sl]])
    return out


def turn(rgb, rotation):
    # 1: a quarter turn counter-clockwise, 2: a half turn, 3: clockwise.
    return np.ascontiguousarray(np.rot90(rgb, {0: 0, 1: 1, 2: 2, 3: -1}[rotation]))


# ---- writing ---------------------------------------------------------------

class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def put_string(self, s):
        self.bits.extend(1 if c == "1" else 0 for c in s)

    def to_bytes(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def make_table(rng, entries):
    """A prefix code of at most 7-bit codes without the all-ones code (so no
    run of codes shows 23 ones), as [(code string, value)]."""
    leaves = ["000", "001", "010", "011", "100", "101", "110", "111"]
    while len(leaves) < entries:
        i = int(rng.randint(len(leaves)))
        if len(leaves[i]) >= 7:
            continue
        s = leaves.pop(i)
        leaves += [s + "0", s + "1"]
    leaves = [s for s in leaves if "0" in s]
    values = rng.randint(-128, 128, size=len(leaves))
    values[0] = 127  # clamping both ways shows
    values[1] = -128
    order = rng.permutation(len(leaves))
    return [(leaves[i], int(values[i])) for i in order]


def put_tables(bits, tables, overlong=False):
    for t in tables:
        bits.put(len(t) - 1, 8)
        for k, (code, value) in enumerate(t):
            length = len(code)
            bits.put(16 if (overlong and k == len(t) - 1) else length - 1, 8)
            bits.put(int(code, 2) << (16 - length), 16)
            bits.put(value & 0xFF, 8)
    bits.put(0, 16)
    bits.put(0, 16)


PLANE_PREFIX = {0: "00", 2: "10", 3: "11"}


def put_row(bits, row, plane, table, values_codes, garbage_after=None):
    bits.put((1 << 23) - 1, 23)
    bits.put(0, 1)
    bits.put((row & 0x1FFF) << 1, 16)
    for k, code in enumerate(values_codes):
        if garbage_after is not None and k == garbage_after:
            bits.put_string("11111111")  # no entry starts with eight ones
        bits.put_string(code)
    del table, plane


def put_stop(bits, stop_row):
    sync_at = len(bits.bits)
    bits.put((1 << 23) - 1, 23)
    bits.put(0, 1)
    bits.put(stop_row << 1, 16)
    bits.put(0, 16)
    return sync_at


class Section:
    """Residual rows of one section and what they do to the planes."""

    def __init__(self, rng, row_width, stop_row, planes, tables):
        self.rng = rng
        self.row_width = row_width
        self.stop_row = stop_row
        self.planes = planes  # plane number -> numpy array (the target level)
        self.tables = tables  # plane number -> table
        self.rows = []        # (row, plane, [(code, value)], garbage index)

    def add_row(self, row, plane, count, garbage_after=None):
        table = self.tables[plane]
        first = [e for e in table if e[0].startswith(PLANE_PREFIX[plane])]
        codes = [first[int(self.rng.randint(len(first)))]]
        codes += [table[int(self.rng.randint(len(table)))] for _ in range(count - 1)]
        self.rows.append((row, plane, codes, garbage_after))

    def apply(self):
        for row, plane, codes, garbage in self.rows:
            target = self.planes[plane]
            r = row if plane == 0 else row // 2
            width = self.row_width if plane == 0 else self.row_width // 2
            used = codes if garbage is None else codes[:garbage]
            for x, (_, value) in enumerate(used[:width]):
                target[r, x] = min(255, max(0, int(target[r, x]) + value))

    def write(self, bits, overlong=False, table_order=(0,)):
        put_tables(bits, [self.tables[p] for p in table_order], overlong)
        for row, plane, codes, garbage in self.rows:
            put_row(bits, row, plane, None, [c for c, _ in codes], garbage)
        return put_stop(bits, self.stop_row)


def smooth_plane(rng, w, h):
    yy, xx = np.mgrid[0:h, 0:w]
    a, b, c = rng.uniform(0.5, 3.0, 3)
    v = 128 + 90 * np.sin(xx / w * a * math.pi + c) * np.cos(yy / h * b * math.pi)
    v += rng.randint(-20, 21, size=(h, w))
    return np.clip(v, 0, 255).astype(np.uint8)


def plain_bytes(y, c1, c2):
    out = bytearray()
    for g in range(y.shape[0] // 2):
        out += y[2 * g].tobytes() + y[2 * g + 1].tobytes() + c1[g].tobytes() + c2[g].tobytes()
    return bytes(out)


def level_planes(rng, w, h):
    return smooth_plane(rng, w, h), smooth_plane(rng, w // 2, h // 2), smooth_plane(rng, w // 2, h // 2)


class Pack:
    def __init__(self, seed, rotation=0, residuals=True, hostile=None):
        rng = np.random.RandomState(seed)
        self.rng = rng
        self.rotation = rotation
        self.levels = [level_planes(rng, 192 << k, 128 << k) for k in range(3)]
        self.hostile = hostile
        # 4Base: luma only.
        y, c1, c2 = self.levels[2]
        self.y4 = upsample2x(y)
        self.c4 = (upsample2x(c1), upsample2x(c2))
        self.t4 = {0: make_table(rng, 14)}
        self.s4 = Section(rng, 1536, 1024, {0: self.y4}, self.t4)
        self.s16 = None
        if residuals:
            for row in (0, 1, 7, 500, 1023):
                self.s4.add_row(row, 0, int(rng.randint(1, 200)))
            self.s4.add_row(7, 0, 30)  # a row given twice adds twice
            self.s4.add_row(3, 0, 40, garbage_after=10)
            if hostile == "overlong":
                self.s4.add_row(9, 0, 1536 + 300)
            self.y16 = upsample2x(self.y4)
            self.c16 = (upsample2x(self.c4[0]), upsample2x(self.c4[1]))
            self.t16 = {0: make_table(rng, 10), 2: make_table(rng, 20), 3: make_table(rng, 12)}
            self.s16 = Section(rng, 3072, 2048, {0: self.y16, 2: self.c16[0], 3: self.c16[1]}, self.t16)
            for row, plane in ((0, 0), (2047, 0), (100, 2), (2047, 3), (1000, 3), (5, 0), (6, 2)):
                self.s16.add_row(row, plane, int(rng.randint(1, 300)))
            if hostile == "overlong":
                self.s16.add_row(11, 2, 1536 + 100)

    def expected(self, res):
        """R, G, B of the pack at resolution res (after the turn)."""
        res = min(max(res, 1), 6)
        if res <= 3:
            y, c1, c2 = self.levels[res - 1]
            c1, c2 = upsample2x(c1), upsample2x(c2)
        else:
            s4 = Section(self.rng, 1536, 1024, {0: self.y4.copy()}, self.t4)
            s4.rows = self.s4.rows
            s4.apply()
            y = s4.planes[0]
            c1, c2 = self.c4
            if res >= 5 and self.s16 is not None:
                s16 = Section(self.rng, 3072, 2048,
                              {0: upsample2x(y), 2: upsample2x(c1), 3: upsample2x(c2)}, self.t16)
                s16.rows = self.s16.rows
                s16.apply()
                y, c1, c2 = s16.planes[0], s16.planes[2], s16.planes[3]
            elif res >= 5:
                y, c1, c2 = upsample2x(y), upsample2x(c1), upsample2x(c2)
            if res == 6:
                y, c1, c2 = upsample2x(y), upsample2x(c1), upsample2x(c2)
            c1, c2 = upsample2x(c1), upsample2x(c2)
        return turn(ycc_to_rgb(y, c1, c2), self.rotation)

    def write(self, path):
        data = bytearray(3 * SECTOR)
        data[2048:2055] = b"PCD_IPI"
        data[0x0E02] = self.rotation
        data += bytes(SECTOR)  # sector 3
        for level, first in zip(self.levels, (4, 23, 96)):
            data += bytes(first * SECTOR - len(data))
            data += plain_bytes(*level)
        assert len(data) == 384 * SECTOR
        data += bytes(4 * SECTOR)
        if self.s16 is not None or self.hostile:
            start = len(data)
            bits = Bits()
            if self.hostile == "row_past_plane":
                put_tables(bits, [self.t4[0]])
                put_row(bits, 1500, 0, None, [c for c, _ in self.s4.rows[0][2]])
                sync_at = put_stop(bits, 1024)
            elif self.hostile == "plane_one":
                put_tables(bits, [self.t4[0]])
                put_row(bits, 4, 0, None, ["01"] + [c for c, _ in self.s4.rows[0][2]])
                sync_at = put_stop(bits, 1024)
            else:
                sync_at = self.s4.write(bits, overlong=self.hostile == "long_code")
            data += bits.to_bytes()
            # The reader has read up to the byte holding bit sync + 16 + 24.
            last_byte = start + (sync_at + 16 + 24) // 8
            data += bytes(-len(data) % SECTOR)
            if self.s16 is not None:
                target = (last_byte // SECTOR + 1 + 12) * SECTOR
                data += bytes(max(0, target - len(data)))
                assert len(data) == target
                bits = Bits()
                self.s16.write(bits, table_order=(0, 2, 3))
                data += bits.to_bytes()
                data += bytes(-len(data) % SECTOR + SECTOR)
        with open(path, "wb") as f:
            f.write(data)


class Overview:
    def __init__(self, seed, rotations):
        rng = np.random.RandomState(seed)
        self.rotations = rotations
        self.thumbs = [level_planes(rng, 192, 128) for _ in rotations]

    def expected(self, i):
        y, c1, c2 = self.thumbs[i]
        return turn(ycc_to_rgb(y, upsample2x(c1), upsample2x(c2)), self.rotations[i])

    def write(self, path):
        data = bytearray(10240)
        data[0:7] = b"PCD_OPA"
        data[10:12] = len(self.thumbs).to_bytes(2, "big")
        for i, r in enumerate(self.rotations):
            data[12 + i] = r
        for t in self.thumbs:
            data += plain_bytes(*t)
        with open(path, "wb") as f:
            f.write(data)


def save_expected(outdir, name, rgb):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(rgb.tobytes())
    return rgb.shape[1], rgb.shape[0]


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    if "--corpus" in sys.argv:
        write_corpus(outdir)
        return
    lines = []

    def case(kind, fname, arg, rgb=None, error=0, expect_name=None):
        if rgb is None:
            lines.append("%s %s %d - 0 0 %d" % (kind, fname, arg, error))
            return
        w, h = save_expected(outdir, expect_name, rgb)
        lines.append("%s %s %d %s %d %d %d" % (kind, fname, arg, expect_name, w, h, error))

    for rotation in range(4):
        pack = Pack(10 + rotation, rotation)
        name = "rot%d.pcd" % rotation
        pack.write(os.path.join(outdir, name))
        for res in {0: (0, 1, 2, 3, 4, 5), 1: (1, 3, 4, 5)}.get(rotation, (1, 3, 4)):
            case("pack", name, res, pack.expected(res), 0, "rot%d_r%d.rgb" % (rotation, res))
    case("pack", "rot0.pcd", 9, Pack(10, 0).expected(6), 0, "rot0_r6.rgb")
    # A pack that ends after its Base image: the higher resolutions interpolate.
    plain = Pack(20, 0, residuals=False)
    plain.write(os.path.join(outdir, "plain.pcd"))
    case("pack", "plain.pcd", 4, plain.expected(4), 0, "plain_r4.rgb")
    case("pack", "plain.pcd", 5, plain.expected(5), 0, "plain_r5.rgb")
    # Rows holding more codes than the row: the extra codes are dropped.
    over = Pack(30, 0, hostile="overlong")
    over.write(os.path.join(outdir, "overlong.pcd"))
    case("pack", "overlong.pcd", 5, over.expected(5), 0, "overlong_r5.rgb")
    for hostile in ("row_past_plane", "plane_one", "long_code"):
        p = Pack(40, 0, hostile=hostile)
        p.write(os.path.join(outdir, hostile + ".pcd"))
        case("pack", hostile + ".pcd", 4, error=63)
        case("pack", hostile + ".pcd", 3, p.expected(3), 0, hostile + "_r3.rgb")
    ov = Overview(50, [0, 1, 2, 3, 1])
    ov.write(os.path.join(outdir, "overview.pcd"))
    for i in range(5):
        case("index", "overview.pcd", i, ov.expected(i), 0, "overview_%d.rgb" % i)
    case("index", "overview.pcd", 5, error=5)
    case("index", "rot0.pcd", 0, error=64)
    case("pack", "overview.pcd", 1, error=64)
    with open(os.path.join(outdir, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_corpus(outdir):
    """Seeds of the fuzz harness: its first byte picks the reader (0: pack,
    1: overview, 2: a residual section put behind a fixed Base image at
    resolution 4, 3: the same at resolution 5 as the 16Base section), its
    second byte is the resolution or thumbnail index (for a section, bit 0
    puts it in a whole pack)."""
    rng = np.random.RandomState(7)
    t = make_table(rng, 14)
    sec = Section(rng, 1536, 1024, {0: np.zeros((1024, 1536), np.uint8)}, {0: t})
    for row in (0, 3, 9):
        sec.add_row(row, 0, 40)
    sec.add_row(5, 0, 20, garbage_after=4)
    bits = Bits()
    sec.write(bits)
    with open(os.path.join(outdir, "residual4.bin"), "wb") as f:
        f.write(b"\x02\x00" + bits.to_bytes())
    with open(os.path.join(outdir, "residual4_in_pack.bin"), "wb") as f:
        f.write(b"\x02\x01" + bits.to_bytes())
    rng = np.random.RandomState(8)
    tables = {0: make_table(rng, 8), 2: make_table(rng, 9), 3: make_table(rng, 10)}
    z = np.zeros((2048, 3072), np.uint8)
    sec = Section(rng, 3072, 2048, {0: z, 2: z, 3: z}, tables)
    for row, plane in ((0, 0), (4, 2), (6, 3), (2047, 0)):
        sec.add_row(row, plane, 30)
    bits = Bits()
    sec.write(bits, table_order=(0, 2, 3))
    with open(os.path.join(outdir, "residual16.bin"), "wb") as f:
        f.write(b"\x03\x00" + bits.to_bytes())
    head = bytearray(3 * SECTOR)
    head[2048:2055] = b"PCD_IPI"
    head[0x0E02] = 1
    with open(os.path.join(outdir, "pack_head.bin"), "wb") as f:
        f.write(b"\x00\x00" + head + bytes(200))
    ov = bytearray(10240)
    ov[0:7] = b"PCD_OPA"
    ov[10:12] = (1).to_bytes(2, "big")
    ov[12] = 3
    with open(os.path.join(outdir, "overview_head.bin"), "wb") as f:
        f.write(b"\x01\x00" + ov + bytes(300))


if __name__ == "__main__":
    main()
