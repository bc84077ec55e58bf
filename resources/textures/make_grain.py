#!/usr/bin/env python3
"""Writes grain.png: the wallpaper's 512 x 512 grain tile, reproducibly from a fixed seed.

Every pixel is pure white or pure black at a small, random opacity, drawn independently of its
neighbours, so the tile repeats without seams and the grain stays one pixel fine. The opacity follows a
bell curve around zero (the sum of four uniform draws), so most pixels barely touch the background and
lightening and darkening balance out. Opacities are kept to a few steps: the grain shows just as well,
and wallpapers with it compress markedly better.

Usage: make_grain.py [OUTPUT]   (default: grain.png next to this script)
Uses only the standard library and its own generator, so every Python 3 writes the same bytes.
"""

import os
import struct
import sys
import zlib

SIZE = 512
SEED = 0x5EED_6A1A
STRENGTH = 150  # opacity per unit of the bell-shaped draw
STEP = 6  # opacity granularity
MAX_ALPHA = 36  # about 14 %: the strongest grains


def splitmix64(state):
    """The SplitMix64 generator: yields 64-bit values from a 64-bit seed."""
    mask = (1 << 64) - 1
    while True:
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        yield z ^ (z >> 31)


def grain_pixels():
    """Rows of grey-and-alpha pairs."""
    random = splitmix64(SEED)
    rows = []
    for _ in range(SIZE):
        row = bytearray()
        for _ in range(SIZE):
            value = next(random)
            # Four 16-bit uniforms summed: a bell between -0.5 and 0.5 around 0.
            draw = sum((value >> (16 * i)) & 0xFFFF for i in range(4)) / (4 * 0xFFFF) - 0.5
            alpha = min(MAX_ALPHA, round(abs(draw) * STRENGTH / STEP) * STEP)
            row += bytes((255 if draw > 0 else 0, alpha))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(rows):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 4, 0, 0, 0)  # 8-bit grey with alpha
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "grain.png")
    with open(output, "wb") as file:
        file.write(png(grain_pixels()))


if __name__ == "__main__":
    main()
