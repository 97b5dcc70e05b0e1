#!/usr/bin/env python3
"""Draws the player's icon: a page of a picture story, hills under a rising sun, with a
speech balloon, on a rounded square. Writes narvo-48.png and narvo-256.png beside this
script; run it after changing the art, the pictures are committed.

Licence: the same as the project's (MIT), drawn for it.
"""
import math
import struct
import zlib

SAMPLES = 4  # supersampling per axis, for smooth edges


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def colour_at(x, y):
    """The icon's colour at (x, y) in 0..1 units, as RGBA floats 0..1."""
    # Rounded square.
    r = 0.16
    dx = max(abs(x - 0.5) - (0.5 - r) + 0.02, 0)
    dy = max(abs(y - 0.5) - (0.5 - r) + 0.02, 0)
    if math.hypot(dx, dy) > r:
        return (0, 0, 0, 0)
    # Evening sky.
    top, bottom = (0.93, 0.95, 1.0), (0.99, 0.80, 0.62)
    c = blend(top, bottom, y)
    # Sun.
    d = math.hypot(x - 0.68, y - 0.58)
    if d < 0.13:
        c = (1.0, 0.93, 0.70)
    elif d < 0.22:
        c = blend(c, (1.0, 0.93, 0.70), (0.22 - d) / 0.09 * 0.6)
    # Far and near hills.
    far = 0.62 + 0.05 * math.sin(x * 7.0 + 1.0)
    near = 0.72 + 0.06 * math.sin(x * 5.0 + 2.5)
    if y > far:
        c = (0.55, 0.60, 0.74)
    if y > near:
        c = blend((0.33, 0.52, 0.38), (0.20, 0.36, 0.27), (y - near) / 0.3)
    # Speech balloon with three dots of text.
    bx, by = (x - 0.40) / 0.27, (y - 0.30) / 0.16
    tail = 0.30 < x < 0.40 and 0.40 < y < 0.52 and (x - 0.30) > (y - 0.40) * 0.9
    if bx * bx + by * by <= 1.0 or tail:
        c = (1.0, 1.0, 1.0)
        for cx in (0.30, 0.40, 0.50):
            if math.hypot(x - cx, y - 0.30) < 0.028:
                c = (0.24, 0.27, 0.45)
    return c + (1.0,)


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    col = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    for i in range(3):
                        acc[i] += col[i] * col[3]
                    acc[3] += col[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            rgb = [acc[i] / acc[3] if acc[3] else 0 for i in range(3)]
            row.extend(int(round(v * 255)) for v in rgb + [alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9))
    with open(path, "wb") as out:
        out.write(png + chunk(b"IEND", b""))


if __name__ == "__main__":
    import os

    here = os.path.dirname(os.path.abspath(__file__))
    for size in (48, 256):
        write_png(os.path.join(here, "narvo-%d.png" % size), size)
