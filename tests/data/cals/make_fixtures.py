#!/usr/bin/env python3
"""Makes the CALS fixtures: bi-level drawings written as Group 4 TIFF by
libtiff's ppm2tiff, their single strip taken out and put
behind CALS type 1 headers spelt in the different ways readers meet.

Each NAME.tif is the source; NAME.cal the CALS file whose pixels must be
those of `/usr/bin/convert NAME.tif pbm:-`; wide.pbm (too wide for
ImageMagick's limits) is kept as the source itself. Run from this directory:
./make_fixtures.py
"""
import random
import subprocess

from PIL import Image, ImageDraw

PPM2TIFF = "/usr/bin/ppm2tiff"


def drawing(w, h, seed, border=True):
    rnd = random.Random(seed)
    im = Image.new("1", (w, h), 1)
    d = ImageDraw.Draw(im)
    for _ in range(max(4, w * h // 4000)):
        x, y = rnd.randrange(w), rnd.randrange(h)
        kind = rnd.randrange(4)
        if kind == 0:
            d.rectangle([x, y, x + rnd.randrange(1, 90), y + rnd.randrange(1, 12)], fill=0)
        elif kind == 1:
            d.ellipse([x, y, x + rnd.randrange(2, 40), y + rnd.randrange(2, 40)], outline=0)
        elif kind == 2:
            d.line([x, y, rnd.randrange(w), rnd.randrange(h)], fill=0, width=rnd.randrange(1, 4))
        else:
            for k in range(rnd.randrange(1, 30)):  # single pixels and short dashes
                d.point((min(w - 1, x + 2 * k), y), fill=0)
    if border:
        d.rectangle([0, 0, w - 1, h - 1], outline=0)  # black at both ends of every row
    else:
        d.rectangle([w - 400, 1, w - 390, 1], fill=0)  # black far to the right
    return im


def strip_of(tif):
    im = Image.open(tif)
    offsets, counts = im.tag_v2[273], im.tag_v2[279]
    assert len(offsets) == 1, "one strip"
    assert im.tag_v2[259] == 4, "Group 4"
    with open(tif, "rb") as f:
        f.seek(offsets[0])
        return f.read(counts[0])


def header(records):
    out = b""
    for r in records:
        out += r.encode().ljust(128, b" ")
    return out.ljust(2048, b" ")


def standard(w, h):
    return ["srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE", "srcgph: NONE",
            "docls: NONE", "rtype: 1", "rorient: 000,270", "rpelcnt: %06d,%06d" % (w, h),
            "rdensty: 0200", "notes: NONE"]


def capitals(w, h):
    return ["SRCDOCID: NONE", "RTYPE: 1", "RPELCNT: %06d,%06d" % (w, h), "RDENSITY: 0400", "NOTES: NONE"]


def dtype_density0(w, h):
    return ["dtype:  1", "Rpelcnt:   %d,%d" % (w, h), "rdensty: 0"]


def make(name, w, h, seed, variant, keep_pbm=False):
    im = drawing(w, h, seed, border=not keep_pbm)
    im.save(name + ".pbm")
    subprocess.run([PPM2TIFF, "-c", "g4", "-r", str(h), name + ".pbm", name + ".tif"], check=True)
    if not keep_pbm:
        subprocess.run(["rm", name + ".pbm"], check=True)
    with open(name + ".cal", "wb") as f:
        f.write(header(variant(w, h)) + strip_of(name + ".tif"))


def main():
    make("page", 1728, 120, 1, standard)
    make("odd", 97, 33, 2, capitals)
    make("small", 200, 50, 3, dtype_density0)
    make("wide", 66001, 3, 4, standard, keep_pbm=True)


if __name__ == "__main__":
    main()
