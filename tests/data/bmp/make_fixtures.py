#!/usr/bin/python3
"""Makes the BMP test files of this folder.

Files named im_* come from ImageMagick (/usr/bin/convert); the others are
written byte by byte here, for the layouts ImageMagick does not make: OS/2
palettes, top-down rows, 16- and 32-bit bit fields with a 40-byte header,
run-length data with moves, gaps before the pixel offset.
Run from this folder: ./make_fixtures.py
"""
import struct
import subprocess

W, H = 7, 5


def src_pixel(x, y):
    return ((x * 37 + y * 11) % 256, (y * 53) % 256, (x * x * 9 + y) % 256)


def write_ppm(name, w, h, pix):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data += bytes(pix(x, y))
    open(name, 'wb').write(b'P6 %d %d 255\n' % (w, h) + data)


def pad4(b):
    return b + b'\0' * ((-len(b)) % 4)


def bmp(width, height, bits, comp, rows, table=b'', masks=b'', clr_used=0, gap=b'', off_bits=None,
        size_image=None):
    body = masks + table
    off = 54 + len(body) + len(gap) if off_bits is None else off_bits
    data = b''.join(rows)
    si = len(data) if size_image is None else size_image
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, comp, si, 2835, 3780, clr_used, 0)
    head = b'BM' + struct.pack('<IHHI', 54 + len(body) + len(gap) + len(data), 0, 0, off)
    return head + info + body + gap + data


def rows_bottom_up(height, row):
    return [row(y) for y in range(height - 1, -1, -1)]


def row24(y):
    return pad4(b''.join(bytes(reversed(src_pixel(x, y))) for x in range(W)))


PAL16 = [(i * 16, 255 - i * 16, (i * 71) % 256) for i in range(16)]  # (r, g, b)


def table_of(pal):
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in pal)


def idx(x, y):
    return (x * 3 + y * 5) % 16


def main():
    write_ppm('src.ppm', W, H, src_pixel)
    files = {}
    # 24 bits, top-down (negative height).
    files['topdown24.bmp'] = bmp(W, -H, 24, 0, [row24(y) for y in range(H)])
    # 24 bits whose bfOffBits leaves out the 40-byte header.
    files['off_minus40.bmp'] = bmp(W, H, 24, 0, rows_bottom_up(H, row24), off_bits=14)
    # 8 bits with 16 colours and a 10-byte gap before the rows.
    files['gap8.bmp'] = bmp(W, H, 8, 0, rows_bottom_up(H, lambda y: pad4(bytes(idx(x, y) for x in range(W)))),
                            table=table_of(PAL16), clr_used=16, gap=b'\xAA' * 10)
    # 32 bits with an alpha byte.
    files['argb32.bmp'] = bmp(W, H, 32, 0, rows_bottom_up(H, lambda y: b''.join(
        bytes(reversed(src_pixel(x, y))) + bytes([(x * 40 + y) % 256]) for x in range(W))))
    # 32-bit bit fields, fields in non-default places: x = r<<8 | g<<16 | b<<24 | a.
    files['bf32.bmp'] = bmp(W, H, 32, 3, rows_bottom_up(H, lambda y: b''.join(
        struct.pack('<I', (src_pixel(x, y)[0] << 8) | (src_pixel(x, y)[1] << 16) | (src_pixel(x, y)[2] << 24) | 0x7F)
        for x in range(W))), masks=struct.pack('<III', 0xFF00, 0xFF0000, 0xFF000000))
    # 16 bits 5-6-5 through masks, and 5-5-5 without.
    def p565(x, y):
        r, g, b = src_pixel(x, y)
        return struct.pack('<H', ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))

    def p555(x, y):
        r, g, b = src_pixel(x, y)
        return struct.pack('<H', ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
    files['bf565.bmp'] = bmp(W, H, 16, 3, rows_bottom_up(H, lambda y: pad4(b''.join(p565(x, y) for x in range(W)))),
                             masks=struct.pack('<III', 0xF800, 0x07E0, 0x001F))
    files['rgb555.bmp'] = bmp(W, H, 16, 0, rows_bottom_up(H, lambda y: pad4(b''.join(p555(x, y) for x in range(W)))))
    # OS/2 core header, 8 bits.
    core_table = b''.join(struct.pack('<BBB', b, g, r) for (r, g, b) in (PAL16 + [(1, 2, 3)] * 240))
    core_rows = b''.join(rows_bottom_up(H, lambda y: pad4(bytes(idx(x, y) for x in range(W)))))
    files['os2_8.bmp'] = (b'BM' + struct.pack('<IHHI', 26 + len(core_table) + len(core_rows), 0, 0,
                                              26 + len(core_table)) +
                          struct.pack('<IHHHH', 12, W, H, 1, 8) + core_table + core_rows)
    # RLE8 (8 x 4) with a move: the skipped pixels stay index 0.
    rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 2, 5, 0, 0,   # bottom row: 1 1 1, absolute 2 3 4, then 5 5; row end
                  0, 2, 2, 1,                           # move right 2, up 1: the second row stays 0
                  4, 6, 0, 0,                           # third row: 6 6 6 6 from column 2
                  8, 7, 0, 0,                           # top row: 7 x 8
                  0, 1])                                # end
    files['rle8_delta.bmp'] = bmp(8, 4, 8, 1, [rle8], table=table_of(PAL16[:8]), clr_used=8)
    # RLE4 (9 x 3) with an absolute run of 5 (3 data bytes and one pad byte).
    rle4 = bytes([0, 5, 0x12, 0x34, 0x50, 0, 4, 0x67, 0, 0,   # row 2: 1 2 3 4 5, then 6 7 6 7
                  9, 0x89, 0, 0,                              # row 1: 8 9 8 9 8 9 8 9 8
                  0, 2, 1, 0, 2, 0xAB, 0, 1])                 # move right 1, then A B; end
    files['rle4.bmp'] = bmp(9, 3, 4, 2, [rle4], table=table_of(PAL16), clr_used=16)
    for name, data in files.items():
        open(name, 'wb').write(data)

    conv = '/usr/bin/convert'
    subprocess.run([conv, 'src.ppm', 'bmp3:im_24.bmp'], check=True)
    subprocess.run([conv, 'src.ppm', 'bmp2:im_os2_24.bmp'], check=True)
    subprocess.run([conv, 'src.ppm', '-monochrome', 'bmp3:im_1.bmp'], check=True)
    subprocess.run([conv, 'src.ppm', '-colors', '6', '-type', 'Palette', 'bmp3:im_4.bmp'], check=True)
    subprocess.run([conv, 'src.ppm', '-scale', '300%', '-colors', '40', '-type', 'Palette', '-compress', 'None',
                    'bmp3:im_8.bmp'],
                   check=True)
    subprocess.run([conv, 'src.ppm', '-scale', '300%', '-colors', '40', '-type', 'Palette', '-compress', 'RLE',
                    'bmp3:im_rle8.bmp'], check=True)
    # A 124-byte header (not read: error 6).
    subprocess.run([conv, 'src.ppm', '-define', 'bmp:subtype=RGB565', 'bmp:im_v5_565.bmp'], check=True)


if __name__ == '__main__':
    main()
