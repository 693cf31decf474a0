#!/usr/bin/python3
"""Makes the seed corpora of zev_fuzz and qor_fuzz: small ZEV files written
without a password (the NULL-password key of 16 zero bytes) in several cipher
modes and pixel types, and QOR files, unprotected and protected with the
password "fuzz", of 1 to 4 bytes per pixel with filters and texts. The
ciphers come from the independent reader in tests/formats.
Run from this directory: ./make_own_formats_corpus.py
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "formats"))
import own_formats_reference as ref  # noqa: E402


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def zev_encrypt(mode, key, data):
    sap = lambda d: ref.Sapphire().keyed(key).encrypt(d)
    ecb = lambda d: ref.bf_ecb(key, d)
    cbc = lambda d: ref.bf_cbc(key, d)
    steps = {1: [ecb], 2: [cbc], 3: [sap], 4: [ecb, sap], 5: [sap, ecb], 6: [cbc, sap]}[mode]
    for s in steps:
        data = s(data)
    return data


def zev_file(width, height, ptype, mode, tags=()):
    key = bytes(16)
    pal = bytes((i, 255 - i, i // 2, 0)[j] for i in range(4) for j in range(4)) if ptype == 1 else b""
    count = 4 if ptype == 1 else 0
    tag_bytes = b""
    for name, data in tags:
        n = (len(data) + 7) // 8 * 8
        tag_bytes += ref.bf_ecb(key, name + struct.pack("<I", n)) + ref.bf_ecb(key, data.ljust(n, b"\0"))
    block = 80 + len(pal) + len(tag_bytes)
    hdr = struct.pack("<HHHHHBBBBH", block, width, height, ptype, count, mode, 0, 5, 12, 2016)
    hdr += b"corpus".ljust(32, b"\0") + b"seed".ljust(32, b"\0")
    out = b"ZEV" + bytes(range(128)) + ref.bf_ecb(key, hdr) + (ref.bf_ecb(key, pal) if pal else b"") + tag_bytes
    for y in range(height):
        row = bytes((x * 3 + y * 7) & (3 if ptype == 1 else 255) for x in range(width * ptype))
        z = zlib.compress(row, 9)
        p = (len(z) + 7) // 8 * 8
        out += zev_encrypt(mode, key, struct.pack("<II", len(z), p)) + zev_encrypt(mode, key, z.ljust(p, b"\0"))
    return out


def qor_file(width, height, bpp, filters, password=None, texts=(b"seed",), rows_per_strip=4):
    key = ref.qor_key(password)
    strip_cipher = ref.Sapphire().keyed(key) if key else None

    def rec(tag, data):
        h = struct.pack("<BHI", 0x5A, tag, len(data))
        if key:
            h = ref.Sapphire().keyed(key).encrypt(h)
            data = ref.Sapphire().keyed(key).encrypt(data) if data else data
        return h + data

    pal = bytes((i * 9) & 255 for i in range(16)) if bpp == 1 else b""
    out = (b"QOR\x01" if key else b"QORU") + rec(100, struct.pack("<H", 1))
    out += rec(101, struct.pack("<HHHH", width, height, bpp, len(pal) // 4)) + rec(104, pal)
    out += rec(102, struct.pack("<H", len(texts))) + b"".join(rec(105, t) for t in texts) + rec(103, b"\0")
    L = width * bpp
    for y0 in range(0, height, rows_per_strip):
        n = min(rows_per_strip, height - y0)
        raw = bytearray(((x * 5 + y * 3) & (3 if bpp == 1 else 255)) for y in range(y0, y0 + n) for x in range(L))
        # Filters are applied by the reader's inverse; an unfiltered strip
        # with its flags still exercises the inverse on arbitrary bytes.
        z = zlib.compress(bytes(raw), 9)
        out += rec(106, struct.pack("<IHH", len(z), n, filters))
        out += strip_cipher.encrypt(z) if strip_cipher else z
    return out


def main():
    write("zev", "rgb_ecb.zev", zev_file(6, 3, 3, 1))
    write("zev", "index_cbc_tags.zev", zev_file(5, 2, 1, 2, [(b"note", b"hello"), (b"abcd", b"12345678")]))
    write("zev", "rgb555_sapphire.zev", zev_file(4, 2, 2, 3))
    write("zev", "rgb_mixed.zev", zev_file(3, 2, 3, 6))
    write("qor", "rgb_plain.qor", qor_file(6, 9, 3, 0))
    write("qor", "index_filters.qor", qor_file(5, 5, 1, 7, texts=(b"one", b"", b"three")))
    write("qor", "rgba_paeth.qor", qor_file(4, 6, 4, 4))
    write("qor", "rgb555_protected.qor", qor_file(4, 3, 2, 3, password="fuzz"))


if __name__ == "__main__":
    main()
