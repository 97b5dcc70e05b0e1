#!/usr/bin/env python3
"""Draws the demo work's picture, hills.png: a pale evening sky over two rows of hills,
with a sun low on the right. The top of the sky stays light so that the demo's message,
written over it in dark colours, reads well. Run it after changing the art; the picture
it writes is committed.
"""
import math
import struct
import zlib

W, H = 640, 480


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


SKY_TOP = (236, 242, 250)
SKY_LOW = (250, 214, 170)
SUN = (255, 236, 190)
FAR_HILL = (150, 160, 190)
NEAR_HILL = (70, 110, 90)


def far_ridge(x):
    return 330 + 28 * math.sin(x / 90.0) + 12 * math.sin(x / 31.0 + 1.3)


def near_ridge(x):
    return 385 + 34 * math.sin(x / 120.0 + 2.0) + 9 * math.sin(x / 23.0)


def pixel(x, y):
    colour = mix(SKY_TOP, SKY_LOW, min(1.0, y / 360.0))
    d = math.hypot(x - 500, y - 300)
    if d < 46:
        colour = SUN
    elif d < 90:
        colour = mix(SUN, colour, (d - 46) / 44.0)
    if y >= far_ridge(x):
        colour = mix(FAR_HILL, NEAR_HILL, min(1.0, (y - far_ridge(x)) / 160.0) * 0.4)
    if y >= near_ridge(x):
        colour = mix(NEAR_HILL, (40, 70, 60), min(1.0, (y - near_ridge(x)) / 100.0))
    return colour


def write_png(path):
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for x in range(W):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)  # 8-bit RGB
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    import os

    write_png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "hills.png"))
