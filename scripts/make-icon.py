#!/usr/bin/env python3
"""Draws Velmora's application icon and writes ui/Velmora.ico.

One 128x128 32-bit image, stored PNG-compressed inside the .ico (Windows
Vista and later read that form). Only the standard library is used, and the
drawing is plain arithmetic, so the same script gives the same picture on
every machine. The generated file is committed; run this again after
changing the drawing:  python3 scripts/make-icon.py
"""
import math
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for anti-aliased edges


def rounded_square(x, y, inset, radius):
    lo, hi = inset + radius, SIZE - inset - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return math.hypot(dx, dy) <= radius


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def person(x, y):
    # Head and shoulders, left of centre.
    if in_circle(x, y, 50, 44, 17):
        return True
    if y >= 66 and y <= 104:
        # Shoulders: the upper half of an ellipse, cut flat at the bottom.
        return ((x - 50) / 31.0) ** 2 + ((y - 104) / 36.0) ** 2 <= 1.0
    return False


def badge(x, y):
    return in_circle(x, y, 93, 92, 22)


def arrow(x, y):
    # A right-pointing arrow inside the badge: logging on.
    if 80 <= x <= 95 and 88 <= y <= 96:
        return True
    if 93 <= x <= 106:
        half = 12 - (x - 93) * 12 / 13.0
        return abs(y - 92) <= half
    return False


def colour_at(x, y):
    """Colour of one sub-sample as (r, g, b, a), or None for transparent."""
    if badge(x, y):
        if arrow(x, y):
            return (255, 255, 255, 255)
        if not in_circle(x, y, 93, 92, 19):
            return (255, 255, 255, 255)  # white ring that sets the badge apart
        return (46, 160, 90, 255)
    if not rounded_square(x, y, 4, 22):
        return None
    if person(x, y):
        return (245, 248, 255, 255)
    t = y / SIZE
    top, bottom = (52, 120, 200), (24, 58, 120)
    return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)


def render():
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c is not None:
                        r += c[0] * c[3]
                        g += c[1] * c[3]
                        b += c[2] * c[3]
                        a += c[3]
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def ico(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "ui", "Velmora.ico")
    with open(out, "wb") as f:
        f.write(ico(png(render())))
    print(out)


if __name__ == "__main__":
    main()
