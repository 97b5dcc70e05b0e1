#!/usr/bin/env python3
"""Draws the demo's save screen, savepanel.png: a cream panel with a thin border over the
middle of the window, nearly opaque, with three frames in which the save slots'
thumbnails (80 by 60) are shown at (120, 150), (280, 150) and (440, 150). Outside the
panel the picture is transparent, so the scene stays visible around it. Run it after
changing the art; the picture it writes is committed.
"""
import struct
import zlib

W, H = 640, 480
PANEL = (60, 110, 580, 410)  # left, top, right, bottom
SLOTS = [(120 + 160 * i, 150) for i in range(3)]
CREAM = (250, 246, 236)
INK = (70, 70, 90)
HOLE = (210, 206, 196)


def inside(x, y, box):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def pixel(x, y):
    if not inside(x, y, PANEL):
        return (0, 0, 0, 0)
    if not inside(x, y, (PANEL[0] + 2, PANEL[1] + 2, PANEL[2] - 2, PANEL[3] - 2)):
        return INK + (255,)
    for sx, sy in SLOTS:
        if inside(x, y, (sx, sy, sx + 80, sy + 60)):
            return HOLE + (255,)
        if inside(x, y, (sx - 2, sy - 2, sx + 82, sy + 62)):
            return INK + (255,)
    return CREAM + (235,)


def write_png(path):
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for x in range(W):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png("savepanel.png")
