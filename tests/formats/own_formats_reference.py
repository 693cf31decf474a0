#!/usr/bin/python3
"""An independent reader of the library's own ZEV and QOR files.

Written from the format descriptions, not from the C++ code: the Sapphire II
cipher, its hash and both password keys are ported here, Blowfish comes from
pycryptodome, and zlib from Python's zlib. The C++ tests write files with
the library and compare what this script decodes.

Commands (hex arguments; '-' as a password means none):
  hash HEX N                 Sapphire II hash of the bytes, N output bytes
  sapphire KEYHEX DATAHEX    Sapphire II encryption with a fresh keyed instance
  zevkey PASSWORD            the 7-byte ZEV key of a password
  qorkey PASSWORD            the 32-byte QOR key ('' if unset)
  bf-ecb KEYHEX DATAHEX      Blowfish ECB encryption (whole blocks)
  bf-cbc KEYHEX DATAHEX      Blowfish CBC, chain = key[:8] padded with zeros
  zev FILE PASSWORD OUT      decode a ZEV file; OUT gets the 24-bit RGB rows,
                             stdout a JSON summary
  qor FILE PASSWORD OUT      decode a QOR file; OUT gets the stored pixel
                             bytes (unfiltered), stdout a JSON summary
  qor-many PASSWORD FILE OUT [FILE OUT ...]
                             the same for several files, one JSON line each
"""
import json
import struct
import sys
import zlib


class Sapphire:
    def __init__(self):
        self.cards = list(range(256))
        self.rotor = self.ratchet = self.avalanche = 0
        self.last_plain = self.last_cipher = 0

    def keyed(self, key):
        self.cards = list(range(256))
        rsum = 0
        kpos = 0
        for i in range(255, 0, -1):
            mask = 1
            while mask < i:
                mask = 2 * mask + 1
            tries = 0
            while True:
                rsum = (self.cards[rsum] + key[kpos]) & 255
                kpos += 1
                if kpos >= len(key):
                    kpos = 0
                    rsum = (rsum + len(key)) & 255
                u = rsum & mask
                tries += 1
                if tries > 11:
                    u %= i
                if u <= i:
                    break
            self.cards[i], self.cards[u] = self.cards[u], self.cards[i]
        c = self.cards
        self.rotor, self.ratchet, self.avalanche = c[1], c[3], c[5]
        self.last_plain, self.last_cipher = c[7], c[rsum]
        return self

    def hashing(self):
        self.cards = [255 - i for i in range(256)]
        self.rotor, self.ratchet, self.avalanche = 1, 3, 5
        self.last_plain, self.last_cipher = 7, 11
        return self

    def _key_byte(self):
        c = self.cards
        self.ratchet = (self.ratchet + c[self.rotor]) & 255
        self.rotor = (self.rotor + 1) & 255
        t = c[self.last_cipher]
        c[self.last_cipher] = c[self.ratchet]
        c[self.ratchet] = c[self.last_plain]
        c[self.last_plain] = c[self.rotor]
        c[self.rotor] = t
        self.avalanche = (self.avalanche + c[t]) & 255
        return c[(c[self.ratchet] + c[self.rotor]) & 255] ^ \
            c[c[(c[self.last_plain] + c[self.last_cipher] + c[self.avalanche]) & 255]]

    def encrypt(self, data):
        out = bytearray(len(data))
        for i, p in enumerate(data):
            k = self._key_byte()
            out[i] = p ^ k
            self.last_plain, self.last_cipher = p, out[i]
        return bytes(out)

    def decrypt(self, data):
        out = bytearray(len(data))
        for i, c in enumerate(data):
            k = self._key_byte()
            out[i] = c ^ k
            self.last_plain, self.last_cipher = out[i], c
        return bytes(out)


def sapphire_hash(data, n):
    s = Sapphire().hashing()
    s.encrypt(data)
    s.encrypt(bytes(range(255, -1, -1)))
    return s.encrypt(bytes(n))


def zev_key(password):
    if password is None:
        return bytes(16)
    return sapphire_hash(password.encode("latin-1"), 7)


def qor_key(password):
    if not password:
        return None
    return sapphire_hash(password.encode("latin-1"), 32)


def _blowfish():
    try:
        from Cryptodome.Cipher import Blowfish  # Debian's python3-pycryptodome
    except ImportError:
        from Crypto.Cipher import Blowfish
    return Blowfish


def bf_ecb(key, data, decrypt=False):
    n = len(data) // 8 * 8
    if n == 0:
        return bytes(data)
    c = _blowfish().new(key, _blowfish().MODE_ECB)
    body = c.decrypt(bytes(data[:n])) if decrypt else c.encrypt(bytes(data[:n]))
    return body + bytes(data[n:])


def bf_cbc(key, data, decrypt=False):
    n = len(data) // 8 * 8
    if n == 0:
        return bytes(data)
    iv = (bytes(key[:8]) + bytes(8))[:8]
    c = _blowfish().new(key, _blowfish().MODE_CBC, iv=iv)
    body = c.decrypt(bytes(data[:n])) if decrypt else c.encrypt(bytes(data[:n]))
    return body + bytes(data[n:])


def zev_decrypt(mode, key, data):
    sap = lambda d: Sapphire().keyed(key).decrypt(d)
    ecb = lambda d: bf_ecb(key, d, True)
    cbc = lambda d: bf_cbc(key, d, True)
    steps = {1: [ecb], 2: [cbc], 3: [sap], 4: [sap, ecb], 5: [ecb, sap], 6: [sap, cbc]}[mode]
    for s in steps:
        data = s(data)
    return data


def decode_zev(path, password, out_path):
    f = open(path, "rb").read()
    if f[:3] != b"ZEV":
        raise SystemExit("not ZEV")
    ident = f[3:131]
    key = zev_key(password)
    pos = 131
    hdr = bf_ecb(key, f[pos:pos + 80], True)
    pos += 80
    (block, width, height, ptype, pcount, mode, _res, day, month, year) = struct.unpack_from("<HHHHHBBBBH", hdr)
    text1 = hdr[16:48].rstrip(b"\0")
    text2 = hdr[48:80].rstrip(b"\0")
    palette = []
    if ptype == 1:
        raw = bf_ecb(key, f[pos:pos + 4 * pcount], True)
        pos += 4 * pcount
        palette = [raw[4 * i:4 * i + 3] for i in range(pcount)]
    rest = block - 80 - 4 * (pcount if ptype == 1 else 0)
    tags = []
    while rest >= 8:
        th = bf_ecb(key, f[pos:pos + 8], True)
        pos += 8
        name, n = th[:4], struct.unpack_from("<I", th, 4)[0]
        data = bf_ecb(key, f[pos:pos + n], True)
        pos += n
        tags.append({"id": name.decode("latin-1"), "data": data.hex()})
        rest -= 8 + n
    rows = bytearray()
    row_starts = []
    for y in range(height):
        row_starts.append(pos)
        pair = zev_decrypt(mode, key, f[pos:pos + 8])
        pos += 8
        c, p = struct.unpack("<II", pair)
        body = zev_decrypt(mode, key, f[pos:pos + p])
        pos += p
        raw = zlib.decompress(body[:c])
        if ptype == 3:
            rows += raw
        elif ptype == 1:
            for i in raw:
                rows += palette[i] if i < len(palette) else bytes(3)
        else:
            for x in range(width):
                v = raw[2 * x] | (raw[2 * x + 1] << 8)
                rows += bytes([((v >> 10) & 31) * 8 + 7, ((v >> 5) & 31) * 8 + 7, (v & 31) * 8 + 7])
    open(out_path, "wb").write(rows)
    return {"width": width, "height": height, "type": ptype, "paletteCount": pcount, "mode": mode,
            "blockSize": block, "date": [day, month, year], "text1": text1.decode("latin-1"),
            "text2": text2.decode("latin-1"), "id": ident.hex(), "tags": tags, "firstRow": row_starts[:1],
            "end": pos, "size": len(f)}


def unfilter(strip, rows, width, bpp, flags):
    L = width * bpp
    r = [bytearray(strip[i * L:(i + 1) * L]) for i in range(rows)]
    if flags & 4:
        for y in range(1, rows):
            for x in range(bpp, L):
                a, up, c = r[y][x - bpp], r[y - 1][x], r[y - 1][x - bpp]
                pa, pb, pc = abs(up - c), abs(a - c), abs(a + up - 2 * c)
                pred = a if (pa <= pb and pa <= pc) else (up if pb <= pc else c)
                r[y][x] = (r[y][x] + pred) & 255
    if flags & 2:
        for y in range(1, rows):
            for x in range(L):
                r[y][x] = (r[y][x] + r[y - 1][x]) & 255
    if flags & 1:
        for y in range(rows):
            for x in range(bpp, L):
                r[y][x] = (r[y][x] + r[y][x - bpp]) & 255
    return b"".join(bytes(x) for x in r)


def decode_qor(path, password, out_path):
    f = open(path, "rb").read()
    if f[:4] == b"QORU":
        protected = False
    elif f[:3] == b"QOR" and f[3] == 1:
        protected = True
    else:
        raise SystemExit("not QOR")
    key = qor_key(password) if protected else None
    if protected and key is None:
        raise SystemExit("protected file needs a password")
    pos = 4

    def record():
        nonlocal pos
        h = f[pos:pos + 7]
        pos += 7
        if key:
            h = Sapphire().keyed(key).decrypt(h)
        tag, n = struct.unpack_from("<HI", h, 1)
        d = f[pos:pos + n]
        pos += n
        if key:
            d = Sapphire().keyed(key).decrypt(d)
        return tag, d

    tags = []
    t, d = record(); tags.append(t)
    assert t == 100 and struct.unpack("<H", d)[0] == 1
    t, d = record(); tags.append(t)
    width, height, bpp, pcount = struct.unpack("<HHHH", d)
    t, pal = record(); tags.append(t)
    assert t == 104
    t, d = record(); tags.append(t)
    ntexts = struct.unpack("<H", d)[0]
    texts = []
    for _ in range(ntexts):
        t, d = record()
        tags.append(t)
        texts.append(d.hex())
    t, d = record(); tags.append(t)
    assert t == 103
    strip_cipher = Sapphire().keyed(key) if key else None
    out = bytearray()
    strips = []
    while len(out) < width * height * bpp:
        t, d = record()
        assert t == 106, t
        c, rows, flags = struct.unpack("<IHH", d)
        data = f[pos:pos + c]
        pos += c
        if strip_cipher:
            data = strip_cipher.decrypt(data)
        raw = zlib.decompress(data)
        assert len(raw) == rows * width * bpp
        out += unfilter(raw, rows, width, bpp, flags)
        strips.append([rows, flags])
    open(out_path, "wb").write(out)
    return {"width": width, "height": height, "bpp": bpp, "paletteCount": pcount, "palette": pal.hex(),
            "texts": texts, "strips": strips, "protected": protected, "tags": tags, "end": pos, "size": len(f)}


def main(argv):
    cmd = argv[1]
    pw = lambda s: None if s == "-" else s
    if cmd == "hash":
        print(sapphire_hash(bytes.fromhex(argv[2]), int(argv[3])).hex())
    elif cmd == "sapphire":
        print(Sapphire().keyed(bytes.fromhex(argv[2])).encrypt(bytes.fromhex(argv[3])).hex())
    elif cmd == "zevkey":
        print(zev_key(pw(argv[2])).hex())
    elif cmd == "qorkey":
        k = qor_key(pw(argv[2]))
        print(k.hex() if k else "")
    elif cmd == "bf-ecb":
        print(bf_ecb(bytes.fromhex(argv[2]), bytes.fromhex(argv[3])).hex())
    elif cmd == "bf-cbc":
        print(bf_cbc(bytes.fromhex(argv[2]), bytes.fromhex(argv[3])).hex())
    elif cmd == "zev":
        print(json.dumps(decode_zev(argv[2], pw(argv[3]), argv[4])))
    elif cmd == "qor":
        print(json.dumps(decode_qor(argv[2], pw(argv[3]), argv[4])))
    elif cmd == "qor-many":
        for i in range(3, len(argv) - 1, 2):
            print(json.dumps(decode_qor(argv[i], pw(argv[2]), argv[i + 1])))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
