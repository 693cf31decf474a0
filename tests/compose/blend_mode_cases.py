#!/usr/bin/python3
"""Prints the expected-value tables of tests/compose/blend_modes_test.cpp.

Each table row is (mode, parameter, opacity, bottom, top) and the stored
result, worked out here from the formulas of the blend modes (see the
comments of compose/blend_modes.h) in arithmetic of the same width as the
library's: exact integers with truncating division for 8- and 16-bit
samples, float32 / float64 for the real-valued modes and the 80-bit
extended precision of x86 long double (64-bit significands) for their
weighting, each operation rounded to nearest-even from its exact value.

    /usr/bin/python3 tests/compose/blend_mode_cases.py          # print the tables
    /usr/bin/python3 tests/compose/blend_mode_cases.py --check  # compare with the test

To extend a table, add inputs to STANDARD_* or EXTRA_* below, run the
script and paste its output between the table markers of the test.
"""

import re
import sys
from fractions import Fraction
from pathlib import Path

TEST_FILE = Path(__file__).with_name("blend_modes_test.cpp")
MODE_COUNT = 43
COPY = 40

# ---- integer samples ---------------------------------------------------------


def tdiv(a, b):
    """Division truncating toward zero, as C++ integer division does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def truncate_parameter(P):
    """p: P truncated to a signed 32-bit value; out of range gives INT32_MIN."""
    if not (-2147483649.0 < P < 2147483648.0):
        return -(2**31)
    return int(P)


def int_mode(mode, d, s, P, bits):
    """The mode's result r for bottom d and top s (modes 9, 10, 40 elsewhere)."""
    M = (1 << bits) - 1
    H = (M >> 1) + (M & 1)
    p = truncate_parameter(P)

    def clamp(v):
        return 0 if v < 0 else (M if v > M else v)

    if mode in (0, 1):
        return s
    if mode == 2:
        return d & s
    if mode == 3:
        return d | s
    if mode == 4:
        return d ^ s
    if mode == 5:
        return max(d, s)
    if mode == 6:
        return min(d, s)
    if mode == 7:
        return min(d + s, M)
    if mode == 8:
        return max(d - s, 0)
    if mode == 11:
        return abs(d - s)
    if mode == 12:
        return tdiv(d * s, M)
    if mode == 13:
        v = (float(d) / float(M)) * (float(s) * P)
        if not v > 0.0:
            return 0
        return M if v >= float(M) else int(v)
    if mode == 14:
        return M - (((M - d) * (M - s)) >> bits)
    if mode == 15:
        return clamp(d + s - p)
    if mode == 16:
        return clamp(d - s + p)
    if mode == 17:
        return ~(d & s) & M
    if mode == 18:
        return ~(d | s) & M
    if mode == 19:
        return ~(d ^ s) & M
    if mode == 20:
        return M if s == M else min(tdiv(d * M, M - s), M)
    if mode == 21:
        return 0 if s == 0 else max(M - tdiv((M - d) * M, s), 0)
    if mode == 22:
        if d + s <= M:
            return M if s == M else min(tdiv(d * H, M - s), M)
        return max(M - tdiv((M - s) * H, d), 0)
    if mode == 23:
        if d + s <= M:
            return M if d == M else min(tdiv(s * H, M - d), M)
        return max(M - tdiv((M - d) * H, s), 0)
    if mode == 24:
        return tdiv(2 * d * s, M) if d < H else M - tdiv(2 * (M - d) * (M - s), M)
    if mode == 25:
        m = tdiv(d * s, M)
        q = tdiv((M - d) * (M - s), M)
        return m + tdiv(d * (M - q - m), M)
    if mode == 26:
        return tdiv(d * s, H) if s < H else M - tdiv((M - d) * (M - s), H)
    if mode == 27:
        return M if s == M else min(tdiv(d * d, M - s), M)
    if mode == 28:
        return M if d == M else min(tdiv(s * s, M - d), M)
    if mode == 29:
        return 0 if s == 0 else max(M - tdiv((M - d) * (M - d), s), 0)
    if mode == 30:
        return 0 if d == 0 else max(M - tdiv((M - s) * (M - s), d), 0)
    if mode == 31:
        if s < H:
            e = 2 * s
            return 0 if e == 0 else max(M - tdiv((M - d) * M, e), 0)
        e = 2 * (s - H)
        return M if e == M else min(tdiv(d * M, M - e), M)
    if mode == 32:
        return max(d + 2 * s - M, 0) if s < H else min(d + 2 * (s - H), M)
    if mode == 33:
        return min(d, 2 * s) if s < H else max(d, 2 * (s - H))
    if mode == 34:
        return M - abs(d - s)
    if mode == 35:
        return clamp(d - s + H)
    if mode == 36:
        return clamp(d + s - H)
    if mode == 37:
        return clamp(d + s - tdiv(2 * d * s, M))
    if mode == 38:
        return max(d + s - M, 0)
    if mode == 39:
        return max(s - d, 0)
    if mode == 41:
        return 0 if s == 0 else tdiv(d, s)
    if mode == 42:
        return 0 if d == 0 else tdiv(s, d)
    raise ValueError(mode)


def clamp_opacity(a):
    if not a > 0:
        return 0.0
    return 1.0 if a >= 1 else a


def overlay_int(mode, P, opacity, d, s, bits):
    """The stored bottom sample after one overlay of top s on bottom d."""
    M = (1 << bits) - 1
    if opacity == 0 and mode <= 1:
        return d
    a = clamp_opacity(opacity)
    if mode == COPY or (a == 1.0 and mode <= 1):
        return s
    weighted = a < 1.0
    b = 1.0 - a

    def weigh(r, keep):
        # trunc(r*a) + trunc(keep*(1 - a)) through the sample tables.
        return (int(float(r) * a) + int(float(keep) * b)) & M

    if mode in (9, 10):
        p = truncate_parameter(P)
        takes = s > p if mode == 9 else s < p
        if not takes:
            return d
        return weigh(s, d) if weighted else s
    if mode == 1:  # one truncation of the sum of the real tables
        return int(float(d) * b + float(s) * a) & M
    r = int_mode(mode, d, s, P, bits)
    return weigh(r, d) if weighted else r & M


# ---- real-valued samples -----------------------------------------------------
# A real value is a Fraction holding exactly a number of the sample type;
# `bits` is the significand width of the type: 53 for double, 24 for float.

DOUBLE, FLOAT, EXTENDED = 53, 24, 64


def round_to(x, bits):
    """x rounded to the nearest number with a `bits`-bit significand (ties to even)."""
    x = Fraction(x)
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    scaled = x * Fraction(2) ** (bits - 1 - e)  # in [2^(bits-1), 2^bits)
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return sign * Fraction(n) * Fraction(2) ** (e - bits + 1)


REAL_MODES = {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 39, 40, 41, 42}


def real_mode(mode, d, s, P, bits):
    def r(v):  # one operation of the sample type
        return round_to(v, bits)

    if mode in (0, 1):
        return s
    if mode == 5:
        return d if d > s else s
    if mode == 6:
        return d if d < s else s
    if mode == 7:
        return r(d + s)
    if mode == 8:
        return r(d - s)
    if mode == 11:
        return abs(r(d - s))
    if mode == 12:
        return r(d * s)
    if mode == 13:
        return r(r(s * P) * d)
    if mode == 15:
        return r(r(d + s) - P)
    if mode == 16:
        return r(r(d - s) + P)
    if mode == 39:
        return r(s - d)
    if mode == 41:
        return Fraction(0) if s == 0 else r(d / s)
    if mode == 42:
        return Fraction(0) if d == 0 else r(s / d)
    raise ValueError(mode)


def overlay_real(mode, P, opacity, d, s, bits):
    """(supported, stored sample) after one overlay of top s on bottom d."""
    d, s, P, opacity = (round_to(v, bits) for v in (d, s, P, opacity))
    if opacity == 0 and mode <= 1:
        return True, d
    a = Fraction(0) if not opacity > 0 else (Fraction(1) if opacity >= 1 else opacity)
    if mode == COPY or (a == 1 and mode <= 1):
        return True, s
    if mode not in REAL_MODES:
        return False, Fraction(0)
    weighted = a < 1
    one_minus_a = round_to(1 - a, EXTENDED)

    def weigh(r):
        # d*(1 - a) + r*a in extended precision, then rounded to the type.
        total = round_to(round_to(d * one_minus_a, EXTENDED) + round_to(r * a, EXTENDED), EXTENDED)
        return round_to(total, bits)

    if mode in (9, 10):
        takes = s > P if mode == 9 else s < P
        if not takes:
            return True, d
        return True, (weigh(s) if weighted else s)
    r = real_mode(mode, d, s, P, bits)
    return True, (weigh(r) if weighted else r)


# ---- the inputs ---------------------------------------------------------------

# The parameter each mode is tried with (0 for the others).
INT_PARAMETERS = {9: 128.0, 10: 128.0, 13: 1.5, 15: 100.0, 16: 100.0}
REAL_PARAMETERS = {9: 1.0, 10: 1.0, 13: 1.5, 15: 0.5, 16: 0.5}

# Four (opacity, bottom, top) triples for every mode; the third one depends
# on whether the mode number is even or odd (an opacity of 0, or one below 0).
STANDARD_8 = [(1.0, 200, 100), (0.5, 60, 180), None, (2.0, 30, 240)]
THIRD_8 = {0: (0.0, 101, 77), 1: (-0.5, 255, 0)}
STANDARD_16 = [(1.0, 50000, 20000), (0.5, 12345, 54321), None, (1.5, 65535, 32768)]
THIRD_16 = {0: (0.0, 40000, 1000), 1: (-2.0, 1000, 40000)}
# The real-valued modes the instances lack get the first two only.
STANDARD_REAL = [(1.0, 0.75, 2.5), (0.5, 3.0, -1.25), None, (2.0, -0.5, 0.125)]
THIRD_REAL = {0: (0.0, 1.5, 0.25), 1: (-1.0, 2.0, 4.0)}

# Edge cases after the standard rows: (mode, parameter, opacity, bottom, top).
EXTRA_8 = [
    (0, 0.0, 0.5, 255, 0), (0, 0.0, 0.5, 101, 101), (1, 0.0, 0.5, 101, 101), (5, 0.0, 0.5, 201, 0),
    (14, 0.0, 1.0, 0, 0), (14, 0.0, 1.0, 255, 255), (15, 100.0, 1.0, 10, 10), (15, -100.0, 1.0, 200, 100),
    (17, 0.0, 1.0, 240, 60), (17, 0.0, 0.5, 240, 60), (28, 0.0, 1.0, 255, 17), (27, 0.0, 1.0, 3, 255),
    (41, 0.0, 1.0, 200, 100), (41, 0.0, 1.0, 200, 0), (42, 0.0, 1.0, 0, 200), (42, 0.0, 1.0, 50, 200),
    (40, 0.0, 0.0, 9, 99), (9, 128.0, 0.5, 40, 200), (10, 128.0, 0.5, 40, 200), (13, 2.0, 1.0, 255, 200),
    (13, -1.0, 1.0, 100, 100), (13, 0.5, 0.5, 128, 255), (31, 0.0, 1.0, 100, 0), (31, 0.0, 1.0, 100, 255),
    (31, 0.0, 1.0, 100, 200), (24, 0.0, 1.0, 128, 64), (22, 0.0, 1.0, 0, 255), (23, 0.0, 1.0, 255, 0),
    (22, 0.0, 1.0, 200, 100), (23, 0.0, 1.0, 100, 200),
]
EXTRA_16 = [
    (12, 0.0, 1.0, 65535, 65535), (14, 0.0, 1.0, 0, 0), (14, 0.0, 1.0, 65535, 65535), (0, 0.0, 0.5, 65535, 0),
    (1, 0.0, 0.5, 30001, 30001), (0, 0.0, 0.3, 30001, 30001), (9, 40000.0, 1.0, 5, 40001),
    (10, 40000.0, 1.0, 5, 40001), (13, 1.5, 0.25, 60000, 50000), (15, 30000.0, 1.0, 40000, 40000),
    (16, 70000.0, 1.0, 100, 65535), (41, 0.0, 1.0, 60000, 7), (42, 0.0, 1.0, 7, 60000),
    (31, 0.0, 1.0, 30000, 65535), (26, 0.0, 1.0, 40000, 40000),
]
# Real-valued samples are given as decimals and rounded to the sample type.
EXTRA_REAL = [
    (41, 0.0, 1.0, 5.0, 0.0), (42, 0.0, 1.0, 0.0, 5.0), (8, 0.0, 1.0, 1.0, 3.0), (13, 0.1, 1.0, 3.0, 7.0),
    (11, 0.0, 1.0, 0.1, 0.3), (7, 0.0, 1.0, 0.1, 0.2), (41, 0.0, 1.0, 1.0, 3.0), (9, 1.0, 0.25, 0.5, 3.0),
    (10, 1.0, 0.75, 2.0, -2.0), (40, 0.0, 0.0, 1.0, 9.0),
]


def standard_rows(standard, third, parameters, short_modes=()):
    for mode in range(MODE_COUNT):
        triples = list(standard)
        triples[2] = third[mode % 2]
        if mode in short_modes:
            triples = triples[:2]
        for opacity, d, s in triples:
            yield mode, parameters.get(mode, 0.0), opacity, d, s


# ---- printing -----------------------------------------------------------------


def int_table(name, standard, third, extra, bits):
    lines = [f"const IntCase {name}[] = {{"]
    for mode, P, opacity, d, s in list(standard_rows(standard, third, INT_PARAMETERS)) + extra:
        lines.append(f"    {{{mode}, {P!r}, {opacity!r}, {d}, {s}, {overlay_int(mode, P, opacity, d, s, bits)}}},")
    lines.append("};")
    return lines


def hex_of(value, suffix):
    return float(value).hex() + suffix


def real_table(name, type_name, bits, suffix):
    short = [m for m in range(MODE_COUNT) if m not in REAL_MODES]
    lines = [f"const RealCase<{type_name}> {name}[] = {{"]
    rows = list(standard_rows(STANDARD_REAL, THIRD_REAL, REAL_PARAMETERS, short)) + EXTRA_REAL
    for mode, P, opacity, d, s in rows:
        supported, expected = overlay_real(mode, P, opacity, d, s, bits)
        lines.append(
            f"    {{{mode}, {P!r}{suffix}, {opacity!r}{suffix}, {hex_of(round_to(d, bits), suffix)}, "
            f"{hex_of(round_to(s, bits), suffix)}, {'true' if supported else 'false'}, {hex_of(expected, suffix)}}},"
        )
    lines.append("};")
    return lines


def tables():
    return (
        int_table("kCases8", STANDARD_8, THIRD_8, EXTRA_8, 8)
        + int_table("kCases16", STANDARD_16, THIRD_16, EXTRA_16, 16)
        + real_table("kCasesDouble", "double", DOUBLE, "")
        + real_table("kCasesFloat", "float", FLOAT, "f")
    )


def main():
    lines = tables()
    if "--check" not in sys.argv[1:]:
        print("\n".join(lines))
        return 0
    text = TEST_FILE.read_text()
    m = re.search(r"// clang-format off\n(.*?)// clang-format on\n", text, re.S)
    committed = [line.rstrip() for line in m.group(1).splitlines()] if m else []
    if committed == lines:
        print(f"{len([l for l in lines if l.startswith('    {')])} cases agree with {TEST_FILE.name}")
        return 0
    for i, (a, b) in enumerate(zip(committed, lines)):
        if a != b:
            print(f"first difference at table line {i + 1}:\n  test:   {a}\n  script: {b}")
            break
    else:
        print(f"the test has {len(committed)} table lines, the script {len(lines)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
