#!/usr/bin/env python3
"""Checks the structure of an EMF, WMF or placeable WMF file from the
MS-EMF / MS-WMF layouts, independently of the C++ code:
  check_metafile.py emf|wmf|placeable FILE
Exits 0 when every check holds, 1 with the failed check printed otherwise."""
import struct
import sys


def fail(msg):
    print("check_metafile: " + msg)
    sys.exit(1)


def need(cond, msg):
    if not cond:
        fail(msg)


def dib_bytes(data, at, limit, scans=None):
    """Checks a DIB (BITMAPINFOHEADER, colour table, rows) inside data[at:limit]."""
    need(limit - at >= 40, "DIB header cut")
    size, w, h, planes, bpp, comp, _img, _xr, _yr, used, _imp = struct.unpack_from("<IiiHHIIiiII", data, at)
    need(size == 40, "DIB header size %d" % size)
    need(w > 0 and h != 0 and planes == 1, "DIB size or planes")
    need(bpp in (1, 4, 8, 16, 24, 32) and comp in (0, 3), "DIB depth or compression")
    colours = (used or (1 << bpp)) if bpp <= 8 else used
    if comp == 3:
        colours += 3
    rows = abs(h) if scans is None else scans
    stride = (w * bpp + 31) // 32 * 4
    total = 40 + 4 * colours + stride * rows
    need(at + total <= limit, "DIB rows past the record")
    return 40 + 4 * colours, stride * rows


def check_emf(data):
    need(len(data) >= 108, "shorter than the header")
    rtype, size = struct.unpack_from("<II", data, 0)
    need(rtype == 1, "first record is not EMR_HEADER")
    need(size >= 88 and size % 4 == 0, "header size %d" % size)
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    sig, version, nbytes, nrecords, nhandles, reserved = struct.unpack_from("<IIIIHH", data, 40)
    need(sig == 0x464D4520, "signature")
    need(version == 0x10000, "version")
    need(nbytes == len(data), "nBytes %d for %d bytes" % (nbytes, len(data)))
    need(reserved == 0, "sReserved")
    ndesc, offdesc, npal = struct.unpack_from("<III", data, 60)
    need(ndesc == 0 or offdesc + 2 * ndesc <= size, "description")
    dev = struct.unpack_from("<2i", data, 72)
    mm = struct.unpack_from("<2i", data, 80)
    need(min(dev) > 0 and min(mm) > 0, "reference device")
    need(frame[2] > frame[0] and frame[3] > frame[1], "frame empty")
    need(bounds[2] >= bounds[0] and bounds[3] >= bounds[1], "bounds empty")
    if size >= 108:
        micro = struct.unpack_from("<2i", data, 100)
        need(micro == (mm[0] * 1000, mm[1] * 1000), "szlMicrometers")
    at, count, used = 0, 0, set()
    last = None
    while at < len(data):
        need(len(data) - at >= 8, "record header cut at %d" % at)
        rtype, rsize = struct.unpack_from("<II", data, at)
        need(rsize >= 8 and rsize % 4 == 0 and at + rsize <= len(data), "record size at %d" % at)
        count += 1
        last = rtype
        if rtype in (38, 39):  # CREATEPEN, CREATEBRUSHINDIRECT
            idx = struct.unpack_from("<I", data, at + 8)[0]
            need(0 < idx < nhandles, "object index %d of %d" % (idx, nhandles))
            used.add(idx)
        if rtype in (37, 40):  # SELECTOBJECT, DELETEOBJECT
            idx = struct.unpack_from("<I", data, at + 8)[0]
            need(idx & 0x80000000 or idx in used, "object %d used before it is made" % idx)
        if rtype == 81:  # STRETCHDIBITS
            need(rsize >= 80, "STRETCHDIBITS size")
            offbmi, cbbmi, offbits, cbbits = struct.unpack_from("<4I", data, at + 48)
            need(offbmi >= 80 and offbmi + cbbmi <= rsize and offbits + cbbits <= rsize, "STRETCHDIBITS offsets")
            info, rows = dib_bytes(data, at + offbmi, at + rsize)
            need(cbbmi == info and cbbits == rows and offbits == offbmi + cbbmi, "STRETCHDIBITS sizes")
        if rtype == 80:  # SETDIBITSTODEVICE
            need(rsize >= 76, "SETDIBITSTODEVICE size")
            offbmi, cbbmi, offbits, cbbits = struct.unpack_from("<4I", data, at + 48)
            scans = struct.unpack_from("<I", data, at + 72)[0]
            info, rows = dib_bytes(data, at + offbmi, at + rsize, scans)
            need(cbbmi == info and cbbits == rows, "SETDIBITSTODEVICE sizes")
        if rtype == 14:  # EOF
            need(rsize == 20, "EOF size")
            npal, offpal, last_size = struct.unpack_from("<III", data, at + 8)
            need(last_size == 20, "EOF nSizeLast")
        at += rsize
    need(last == 14, "last record is not EOF")
    need(count == nrecords, "nRecords %d, counted %d" % (nrecords, count))


def check_wmf(data, at0=0):
    need(len(data) - at0 >= 18, "shorter than the WMF header")
    mtype, hsize, version, size, objects, maxrec, members = struct.unpack_from("<HHHIHIH", data, at0)
    need(mtype == 1 and hsize == 9 and version == 0x300, "WMF header fields")
    need(size * 2 == len(data) - at0, "Size %d words for %d bytes" % (size, len(data) - at0))
    need(members == 0, "NumberOfMembers")
    at, largest, last, slots = at0 + 18, 0, None, []
    while at < len(data):
        need(len(data) - at >= 6, "record cut at %d" % at)
        words, fn = struct.unpack_from("<IH", data, at)
        need(words >= 3 and at + 2 * words <= len(data), "record size at %d" % at)
        largest = max(largest, words)
        last = fn
        if fn in (0x02FA, 0x02FC):  # pens and brushes take the lowest free slot
            slot = slots.index(False) if False in slots else len(slots)
            if slot == len(slots):
                slots.append(True)
            slots[slot] = True
        if fn in (0x012D, 0x01F0):
            slot = struct.unpack_from("<H", data, at + 6)[0]
            need(slot < len(slots) and slots[slot], "object slot %d not in use" % slot)
            if fn == 0x01F0:
                slots[slot] = False
        if fn == 0x0F43:  # STRETCHDIB
            dib_bytes(data, at + 28, at + 2 * words)
        if fn == 0x0D33:  # SETDIBTODEV
            scans = struct.unpack_from("<H", data, at + 8)[0]
            dib_bytes(data, at + 24, at + 2 * words, scans)
        at += 2 * words
    need(last == 0 and struct.unpack_from("<I", data, at - 6)[0] == 3, "last record is not EOF")
    need(maxrec == largest, "MaxRecord %d, largest %d" % (maxrec, largest))
    need(objects >= len(slots), "NumberOfObjects %d for %d slots" % (objects, len(slots)))


def check_placeable(data):
    need(len(data) >= 22, "shorter than the placeable header")
    need(data[:4] == b"\xD7\xCD\xC6\x9A", "placeable key")
    words = struct.unpack_from("<11H", data, 0)
    x = 0
    for w in words:
        x ^= w
    need(x == 0, "XOR of the first eleven words is %04X" % x)
    handle, left, top, right, bottom, inch, reserved = struct.unpack_from("<HhhhhHI", data, 4)
    need(handle == 0 and reserved == 0, "handle or reserved")
    need(inch > 0 and right > left and bottom > top, "bounding box")
    check_wmf(data, 22)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("emf", "wmf", "placeable"):
        fail("usage: check_metafile.py emf|wmf|placeable FILE")
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    {"emf": check_emf, "wmf": check_wmf, "placeable": check_placeable}[sys.argv[1]](data)


if __name__ == "__main__":
    main()
