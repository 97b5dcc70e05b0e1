#!/usr/bin/env python3
"""Draws the player's hand cursor, shown over clickable items, into sdl_select_cursor_art.h.

The hand is built from simple shapes (a palm, four fingers with the index finger raised,
a thumb), each filled and outlined in the order they overlap, with a soft shadow below
and right. The header keeps the 32 x 32 picture as rows of palette letters, so that it
reads as a picture in review. Run it after changing the art; the header is committed.
`--preview FILE.png` also writes the cursor eight times enlarged over a grey checker.
"""
import math
import struct
import sys
import zlib

SIZE = 32
HOT_X, HOT_Y = 8, 1  # the tip of the index finger

# Palette letters of the header and their colours (R, G, B, A).
PALETTE = {
    " ": (0, 0, 0, 0),
    "#": (16, 18, 28, 255),  # outline
    "w": (255, 255, 255, 255),  # light side
    "s": (222, 226, 236, 255),  # shaded side
    ":": (0, 0, 0, 96),  # shadow
}


def capsule(ax, ay, bx, by, radius):
    """Points within `radius` of the segment (ax, ay)-(bx, by)."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= radius
    return inside


def rounded_box(left, top, right, bottom, radius):
    def inside(x, y):
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return left <= x <= right and top <= y <= bottom and math.hypot(x - cx, y - cy) <= radius
    return inside


# The parts, the palm first. Where two fingers meet, a line keeps them apart; the outline
# runs round the whole hand.
PALM = 0
PARTS = [
    rounded_box(6.0, 15.0, 25.5, 30.5, 4.5),  # palm
    capsule(23.4, 14.0, 23.4, 19.0, 2.1),  # little finger
    capsule(19.3, 12.2, 19.3, 18.0, 2.4),  # ring finger
    capsule(14.7, 11.0, 14.7, 18.0, 2.6),  # middle finger
    capsule(3.3, 17.2, 7.6, 23.6, 2.6),  # thumb
    capsule(9.0, 3.5, 9.0, 17.0, 3.0),  # index finger
]


def draw():
    # Which part each pixel shows: the last one drawn there.
    owner = [[-1] * SIZE for _ in range(SIZE)]
    for index, part in enumerate(PARTS):
        for y in range(SIZE):
            for x in range(SIZE):
                if part(x + 0.5, y + 0.5):
                    owner[y][x] = index

    def at(x, y):
        return owner[y][x] if 0 <= x < SIZE and 0 <= y < SIZE else -1

    grid = [[" "] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            mine = owner[y][x]
            if mine < 0:
                continue
            line = False
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                other = at(x + dx, y + dy)
                if other < 0:
                    line = True  # the hand's outline
                elif other < mine and other != PALM:
                    line = True  # this finger lies over the one beside it
            grid[y][x] = "#" if line else "w"
    # The side away from the light: the pixel before the outline on the right and below.
    for y in range(SIZE):
        for x in range(SIZE):
            if grid[y][x] == "w" and ("#" in (grid[y][min(x + 1, SIZE - 1)],
                                              grid[min(y + 1, SIZE - 1)][x])):
                grid[y][x] = "s"
    # The shadow: one pixel down and right of the hand, where nothing else is drawn.
    for y in range(SIZE - 1, 0, -1):
        for x in range(SIZE - 1, 0, -1):
            if grid[y][x] == " " and grid[y - 1][x - 1] not in (" ", ":"):
                grid[y][x] = ":"
    return ["".join(row) for row in grid]


def write_header(path, rows):
    letters = "".join(sorted(PALETTE))
    with open(path, "w", encoding="utf-8") as out:
        out.write("// The hand cursor over clickable items: drawn by make_select_cursor.py beside\n")
        out.write("// this file, which writes it; edit the script, not this file.\n")
        out.write("#pragma once\n\n#include <cstdint>\n\nnamespace narvo {\n\n")
        # One row of the picture a line, as drawn.
        out.write("// clang-format off\n")
        out.write(f"constexpr int SelectCursorSize = {SIZE};\n")
        out.write(f"constexpr int SelectCursorHotX = {HOT_X};\n")
        out.write(f"constexpr int SelectCursorHotY = {HOT_Y};\n\n")
        out.write("// Each letter of the rows is one pixel, 0xAARRGGBB.\n")
        out.write("struct TSelectCursorInk {\n    char Letter;\n    uint32_t Colour;\n};\n")
        out.write("constexpr TSelectCursorInk SelectCursorInks[] = {\n")
        for letter in letters:
            r, g, b, a = PALETTE[letter]
            out.write(f"    {{'{letter}', 0x{a:02X}{r:02X}{g:02X}{b:02X}u}},\n")
        out.write("};\n\n")
        out.write(f"constexpr const char* SelectCursorRows[{SIZE}] = {{\n")
        for row in rows:
            out.write(f'    "{row}",\n')
        out.write("};\n// clang-format on\n\n} // namespace narvo\n")


def write_preview(path, rows, scale=8):
    width = SIZE * scale
    raw = bytearray()
    for y in range(width):
        raw.append(0)
        for x in range(width):
            base = 200 if ((x // 16) + (y // 16)) % 2 else 150
            r, g, b, a = PALETTE[rows[y // scale][x // scale]]
            mix = lambda c: round(c * a / 255 + base * (1 - a / 255))
            raw.extend((mix(r), mix(g), mix(b)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, width, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    picture = draw()
    write_header("sdl_select_cursor_art.h", picture)
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        write_preview(sys.argv[2], picture)
