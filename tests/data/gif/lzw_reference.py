#!/usr/bin/python3
"""The GIF writer's image data worked out from its rules, independently of
the C++ code: the hashed LZW compressor (5003 slots of signed full codes, -1
empty, the probe that stops at a slot <= 0), codes packed least significant
bit first, 254-byte sub-blocks.

Usage: lzw_reference.py BITS < pixels   (pixels: raw index bytes, file order)
Prints the code size byte, the sub-blocks and the zero-length block as hex.
"""
import sys

HSIZE = 5003
MAXCODE = 4096


def encode(pixels, bits):
    m = max(bits, 2)
    init = m + 1
    out = bytearray([m])
    packet = bytearray()
    state = {'acc': 0, 'count': 0, 'n': init, 'maxcode': (1 << init) - 1, 'clear_flag': False}
    clear = 1 << (init - 1)
    end = clear + 1
    free = [clear + 2]

    def put(b):
        packet.append(b)
        if len(packet) == 254:
            flush()

    def flush():
        if packet:
            out.append(len(packet))
            out.extend(packet)
            del packet[:]

    def output(code):
        s = state
        s['acc'] |= code << s['count']
        s['count'] += s['n']
        while s['count'] >= 8:
            put(s['acc'] & 0xFF)
            s['acc'] >>= 8
            s['count'] -= 8
        if free[0] > s['maxcode'] or s['clear_flag']:
            if s['clear_flag']:
                s['n'] = init
                s['maxcode'] = (1 << init) - 1
                s['clear_flag'] = False
            else:
                s['n'] += 1
                s['maxcode'] = MAXCODE if s['n'] == 12 else (1 << s['n']) - 1
        if code == end:
            while s['count'] > 0:
                put(s['acc'] & 0xFF)
                s['acc'] >>= 8
                s['count'] = max(s['count'] - 8, 0)
            flush()

    htab = [-1] * HSIZE
    codetab = [0] * HSIZE
    mask = (1 << bits) - 1
    output(clear)
    prefix = pixels[0] & mask
    for p in pixels[1:]:
        c = p & mask
        f = (c << 12) + prefix
        i = (c << 4) ^ prefix
        if htab[i] == f:
            prefix = codetab[i]
            continue
        found = False
        if htab[i] >= 0:
            d = 1 if i == 0 else HSIZE - i
            while True:
                i -= d
                if i < 0:
                    i += HSIZE
                if htab[i] == f:
                    found = True
                    break
                if htab[i] <= 0:
                    break
        if found:
            prefix = codetab[i]
            continue
        output(prefix)
        prefix = c
        if free[0] < MAXCODE:
            codetab[i] = free[0]
            free[0] += 1
            htab[i] = f
        else:
            htab = [-1] * HSIZE
            free[0] = clear + 2
            state['clear_flag'] = True
            output(clear)
    output(prefix)
    output(end)
    out.append(0)
    return bytes(out)


if __name__ == '__main__':
    data = sys.stdin.buffer.read()
    sys.stdout.write(encode(data, int(sys.argv[1])).hex() + '\n')
