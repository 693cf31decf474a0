#!/usr/bin/env python3
"""Writes blowfish_tables.cpp: the initial Blowfish P-array and S-boxes.

They are the fractional hexadecimal digits of pi, taken in order: the first
18 words fill the P-array, the next 4 x 256 words the four S-boxes. The
digits are computed here with Machin's formula in integer arithmetic, so the
tables come from pi itself rather than from a copied listing.
Run from this directory: ./make_blowfish_tables.py
"""
import os

WORDS = 18 + 4 * 256
BITS = WORDS * 32 + 64  # guard bits


def arctan_inv(x, one):
    # arctan(1/x) * one
    total = term = one // x
    x2 = x * x
    n = 1
    sign = -1
    while term:
        term //= x2
        n += 2
        total += sign * (term // n)
        sign = -sign
    return total


def pi_fraction_words():
    one = 1 << BITS
    pi = 4 * (4 * arctan_inv(5, one) - arctan_inv(239, one))
    frac = pi - 3 * one
    frac >>= 64  # drop the guard bits
    out = []
    for i in range(WORDS):
        shift = (WORDS - 1 - i) * 32
        out.append((frac >> shift) & 0xFFFFFFFF)
    return out


def main():
    w = pi_fraction_words()
    assert w[0] == 0x243F6A88, hex(w[0])
    lines = [
        "// Initial Blowfish P-array and S-boxes: the fractional hexadecimal",
        "// digits of pi in order. Made by make_blowfish_tables.py; do not edit.",
        '#include "formats/crypto/blowfish_tables.h"',
        "",
        "namespace px {",
        "",
    ]

    def emit(name, words):
        lines.append("const uint32_t %s = {" % name)
        for i in range(0, len(words), 6):
            lines.append("    " + " ".join("0x%08X," % v for v in words[i:i + 6]))
        lines.append("};")
        lines.append("")

    emit("kBlowfishInitialP[18]", w[:18])
    rows = [w[18 + 256 * k:18 + 256 * (k + 1)] for k in range(4)]
    lines.append("const uint32_t kBlowfishInitialS[4][256] = {")
    for k in range(4):
        lines.append("    {")
        for i in range(0, 256, 6):
            lines.append("        " + " ".join("0x%08X," % v for v in rows[k][i:i + 6]))
        lines.append("    },")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace px")
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "blowfish_tables.cpp"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
