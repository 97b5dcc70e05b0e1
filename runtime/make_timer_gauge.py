#!/usr/bin/env python3
"""Draws the countdown gauge of timed choices for the runtime library.

The picture holds ten frames of 128 x 20 side by side. The page "_timer" shows it as a
timer gauge, which the player keeps on frame (10 - seconds left): frame 0 has ten lit
segments and stands for ten seconds or more, frame 9 has one. The segments turn from
green to amber to red as the last seconds run out, beside a small stopwatch. Run it after
changing the art; the picture it writes is committed.
"""
import math
import struct
import zlib

FRAMES = 10
W, H = 128, 20
PANEL = (24, 28, 40, 190)
RIM = (200, 205, 220, 230)
UNLIT = (70, 74, 88, 220)
FACE = (240, 242, 248, 255)
INK = (24, 28, 40, 255)


def lit_colour(left):
    if left >= 6:
        return (96, 204, 118, 255)
    if left >= 4:
        return (242, 196, 64, 255)
    return (232, 82, 70, 255)


def coverage(inside):
    """Anti-aliased coverage of a pixel from a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - inside))


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to a rounded rectangle."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return math.hypot(x - cx, y - cy) - radius


def over(base, colour, amount):
    """`colour` with `amount` of its alpha laid over `base` (straight alpha)."""
    a = colour[3] / 255.0 * amount
    if a <= 0:
        return base
    ba = base[3] / 255.0
    out_a = a + ba * (1 - a)
    mix = [(colour[i] * a + base[i] * ba * (1 - a)) / out_a for i in range(3)]
    return (round(mix[0]), round(mix[1]), round(mix[2]), round(out_a * 255))


def frame(lit):
    pixels = [[(0, 0, 0, 0)] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            px, py = x + 0.5, y + 0.5
            d = rounded_box_distance(px, py, 0.5, 0.5, W - 0.5, H - 0.5, 9)
            p = over(pixels[y][x], RIM, coverage(d))
            p = over(p, PANEL, coverage(d + 1.2))
            # The stopwatch: a round face with a crown and one hand.
            r = math.hypot(px - 11, py - 11)
            p = over(p, INK, coverage(r - 6.5))
            p = over(p, FACE, coverage(r - 5.2))
            crown = rounded_box_distance(px, py, 9.5, 2.5, 12.5, 4.5, 0.8)
            p = over(p, INK, coverage(crown))
            hand = abs(px - 11) if 6.5 <= py <= 11.5 else 9
            p = over(p, INK, coverage(hand - 0.7))
            # Ten segments, lit from the left.
            for i in range(FRAMES):
                left = 22 + i * 10
                seg = rounded_box_distance(px, py, left, 5, left + 8, 15, 2)
                colour = lit_colour(lit) if i < lit else UNLIT
                p = over(p, colour, coverage(seg))
            pixels[y][x] = p
    return pixels


def write_png(path, frames):
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for f in frames:
            for pixel in f[y]:
                raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W * len(frames), H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    write_png("_timer_gauge.png", [frame(FRAMES - k) for k in range(FRAMES)])
