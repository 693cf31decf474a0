#!/usr/bin/env python3
"""Seeds of fuzz/file_type_fuzz.cpp (the first bytes of one small file of each
kind, taken from the other corpora) and fuzz/zlib_inflate_fuzz.cpp (zlib
streams at several levels and strategies). Run from this directory."""
import glob
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


for kind in ["bmp_read", "gif", "ico", "jpeg_read", "pcx", "png_reader", "pnm", "psd", "tga", "tiff_reader",
             "wbmp", "zev", "qor", "metafile", "cals", "pcd"]:
    files = sorted(glob.glob(os.path.join(HERE, kind, "*")))
    if files:
        write("file_type", kind, open(files[0], "rb").read()[:512])

text = b"px6 compresses buffers with zlib. " * 40
ramp = bytes(range(256)) * 8
write("zlib_inflate", "text_level9", zlib.compress(text, 9))
write("zlib_inflate", "ramp_level1", zlib.compress(ramp, 1))
write("zlib_inflate", "ramp_stored", zlib.compress(ramp, 0))
c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_HUFFMAN_ONLY)
write("zlib_inflate", "text_huffman", c.compress(text) + c.flush())
write("zlib_inflate", "empty", zlib.compress(b""))
