#!/bin/sh
# Makes the GIF fixtures of the reader and renderer tests with netpbm,
# gifsicle and ImageMagick. Run from this folder: sh make_fixtures.sh
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Small pictures as PPM files: gradients, stripes and blocks.
/usr/bin/python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
def ppm(name, w, h, f):
    b = bytearray()
    for y in range(h):
        for x in range(w):
            b += bytes(f(x, y))
    open(d + '/' + name, 'wb').write(b'P6 %d %d 255\n' % (w, h) + bytes(b))
ppm('still.ppm', 37, 23, lambda x, y: ((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256))
ppm('tall.ppm', 9, 21, lambda x, y: ((y * 12) % 256, (x * 28) % 256, 200 if (x + y) % 2 else 40))
ppm('f0.ppm', 40, 30, lambda x, y: ((x * 6) % 256, (y * 8) % 256, 128))
ppm('f1.ppm', 10, 8, lambda x, y: (255, 0, 0) if (x + y) % 3 else (0, 0, 0))
ppm('f2.ppm', 12, 12, lambda x, y: (0, 255, 0) if x < 6 else ((0, 0, 255) if y < 6 else (0, 0, 0)))
ppm('f3.ppm', 6, 6, lambda x, y: (255, 255, 0) if (x * y) % 2 else (0, 255, 255))
ppm('wide.ppm', 30, 5, lambda x, y: ((x * 8) % 256, (x * 3 + y * 40) % 256, (x * 17) % 256))
PY

# A still image with a 256-entry table (199 colours used), and the same
# picture interlaced.
pnmquant 200 "$tmp/still.ppm" 2>/dev/null | pamtogif > still8.gif 2>/dev/null
gifsicle --interlace still8.gif > still8_interlaced.gif
# 21 rows interlaced: every pass is used.
pnmquant 64 "$tmp/tall.ppm" 2>/dev/null | pamtogif 2>/dev/null | gifsicle --interlace > tall_interlaced.gif
# Colour tables of 2, 4, 8 and 16 entries.
for n in 2 4 8 16; do gifsicle --colors $n still8.gif > still_colors$n.gif; done
# Transparency without an animation.
pamtogif -transparent=black "$tmp/f1.ppm" > transparent.gif 2>/dev/null

# An animation on the global table: loop count 5, delays, positions,
# disposals none, background and previous, an interlaced frame, and a
# transparent index equal to the background index.
pnmquant 32 "$tmp/f0.ppm" 2>/dev/null | pamtogif > "$tmp/f0.gif" 2>/dev/null
pamtogif -transparent=black "$tmp/f1.ppm" > "$tmp/f1.gif" 2>/dev/null
pamtogif -transparent=black "$tmp/f2.ppm" > "$tmp/f2.gif" 2>/dev/null
pamtogif "$tmp/f3.ppm" > "$tmp/f3.gif" 2>/dev/null
gifsicle --loopcount=5 \
  -d 7 --disposal=none "$tmp/f0.gif" \
  -d 12 --disposal=background --position 5,4 "$tmp/f1.gif" \
  -d 9 --disposal=previous --position 20,10 "$tmp/f2.gif" \
  -d 4 --disposal=asis --position 1,1 --interlace "$tmp/f3.gif" \
  -d 3 --disposal=none --position 24,2 --no-interlace "$tmp/f1.gif" \
  > anim.gif

# Frames with local tables (ImageMagick writes one per frame whose colours
# differ), the second larger than the global one.
pnmquant 4 "$tmp/wide.ppm" 2>/dev/null | pamtogif > "$tmp/w4.gif" 2>/dev/null
pnmquant 100 "$tmp/wide.ppm" 2>/dev/null | pamtogif > "$tmp/w100.gif" 2>/dev/null
/usr/bin/convert "$tmp/w4.gif" "$tmp/w100.gif" -loop 0 local_tables.gif
gifsicle --info local_tables.gif | grep -q 'local color table' || { echo 'local_tables.gif has no local table' >&2; exit 1; }
