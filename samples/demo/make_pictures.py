#!/usr/bin/env python3
"""Draws every picture of the demo work, from nothing but this script:

    make_pictures.py [NAME.png ...]

Without names it writes all of them beside itself; with names, only those. The pictures
are committed, so the build needs only the files; run this after changing the art.

Scenes (640 x 480 unless said): title.png (a night sky over a hill with a
lighthouse), hills.png (an evening over two rows of hills), dawn.png (the same hills at
sunrise), village.png (the village map: bakery, well, harbour, and the hill behind),
bakery.png, well.png, harbour.png (1280 wide, for scrolling), night.png (the hilltop
under the stars).

Pieces: msgbox.png and strip.png (the message boxes), plaque.png (under the title's
choices), panel.png (the menus' panel), noimage.png (an empty save slot), glow.png (a lit
lamp's glow), boat.png, cat.png (2 frames across, idle and active rows), lantern.png (4
frames across, idle and active rows) and menubutton.png (idle and active rows). All but
noimage.png have transparent parts.

Everything is computed from fixed numbers and a seeded generator, so the same script
always writes the same files.
"""
import math
import os
import random
import struct
import sys
import zlib


# --- A canvas of RGBA pixels --------------------------------------------------------

class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def put(self, x, y, colour):
        """Sets a pixel; a colour of three values is opaque."""
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(colour) + ([255] if len(colour) == 3 else [])

    def blend(self, x, y, colour, alpha):
        """Lays a colour over a pixel with coverage alpha (0 to 1)."""
        if not (0 <= x < self.w and 0 <= y < self.h) or alpha <= 0:
            return
        p = self.px[y * self.w + x]
        a = min(1.0, alpha)
        below = p[3] / 255.0
        out = a + below * (1 - a)
        for i in range(3):
            p[i] = int(round((colour[i] * a + p[i] * below * (1 - a)) / out)) if out else 0
        p[3] = int(round(out * 255))

    def fill(self, fn):
        """Every pixel from fn(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                self.put(x, y, fn(x, y))

    def disc(self, cx, cy, r, colour, alpha=1.0, soft=1.0):
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = max(0.0, min(1.0, (r - d) / soft + 0.5))
                self.blend(x, y, colour, cover * alpha)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.blend(x, y, colour, alpha)

    def polygon(self, points, colour, alpha=1.0):
        """Fills a polygon by the even-odd rule at pixel centres."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, int(math.ceil(a - 0.5))), min(self.w, int(math.floor(b - 0.5)) + 1)):
                    self.blend(x, y, colour, alpha)

    def line(self, x0, y0, x1, y1, colour, width=1.0, alpha=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour, alpha * 0.6)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.get(x, y)
                self.blend(ox + x, oy + y, p[:3], p[3] / 255.0)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def gradient(stops, v):
    """The colour at v along stops [(position, colour), ...] in rising positions."""
    if v <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if v <= p1:
            return mix(c0, c1, (v - p0) / (p1 - p0))
    return stops[-1][1]


def write_png(path, canvas, alpha):
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            p = canvas.get(x, y)
            raw.extend(p if alpha else p[:3])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def stars(canvas, seed, count, bottom, big=0):
    rnd = random.Random(seed)
    for i in range(count):
        x, y = rnd.uniform(0, canvas.w), rnd.uniform(0, bottom)
        level = rnd.uniform(0.35, 1.0) * (1 - 0.5 * y / bottom)
        canvas.blend(int(x), int(y), (255, 250, 235), level)
        if i < big:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                canvas.blend(int(x) + dx, int(y) + dy, (255, 250, 235), level * 0.5)


def glow(canvas, cx, cy, r, colour, strength=1.0):
    for y in range(int(cy - r), int(cy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            d = math.hypot(x - cx, y - cy) / r
            if d < 1:
                canvas.blend(x, y, colour, strength * (1 - d) ** 2)


def framed_box(w, h, fill, fill_alpha, ink, radius):
    """A rounded box with a 2-pixel border; outside the corners it is transparent."""
    box = Canvas(w, h)

    def corner_distance(x, y):
        cx = min(max(x + 0.5, radius), w - radius)
        cy = min(max(y + 0.5, radius), h - radius)
        return math.hypot(x + 0.5 - cx, y + 0.5 - cy)

    for y in range(h):
        for x in range(w):
            d = corner_distance(x, y)
            if d > radius:
                continue
            edge = x < 2 or y < 2 or x >= w - 2 or y >= h - 2 or d > radius - 2
            box.put(x, y, ink + (255,) if edge else fill + (fill_alpha,))
    return box


# --- Scenes -------------------------------------------------------------------------

def hills(sky_top, sky_low, sun, sun_at, far_hill, near_hill, ground):
    """Two rows of hills under a sky with a low sun (the evening and the dawn)."""
    def far_ridge(x):
        return 330 + 28 * math.sin(x / 90.0) + 12 * math.sin(x / 31.0 + 1.3)

    def near_ridge(x):
        return 385 + 34 * math.sin(x / 120.0 + 2.0) + 9 * math.sin(x / 23.0)

    def pixel(x, y):
        colour = mix(sky_top, sky_low, min(1.0, y / 360.0))
        d = math.hypot(x - sun_at[0], y - sun_at[1])
        if d < 46:
            colour = sun
        elif d < 90:
            colour = mix(sun, colour, (d - 46) / 44.0)
        if y >= far_ridge(x):
            colour = mix(far_hill, near_hill, min(1.0, (y - far_ridge(x)) / 160.0) * 0.4)
        if y >= near_ridge(x):
            colour = mix(near_hill, ground, min(1.0, (y - near_ridge(x)) / 100.0))
        return colour

    c = Canvas(640, 480)
    c.fill(pixel)
    return c


def picture_hills():
    return hills((236, 242, 250), (250, 214, 170), (255, 236, 190), (500, 300),
                 (150, 160, 190), (70, 110, 90), (40, 70, 60))


def picture_dawn():
    c = hills((200, 214, 240), (255, 196, 170), (255, 244, 214), (150, 330),
              (170, 150, 180), (96, 130, 96), (56, 86, 64))
    # A few birds over the sunrise.
    for bx, by in ((300, 150), (322, 138), (340, 156)):
        c.line(bx - 7, by - 3, bx, by, (60, 50, 70), 1.6)
        c.line(bx, by, bx + 7, by - 3, (60, 50, 70), 1.6)
    return c


def picture_title():
    c = Canvas(640, 480)
    c.fill(lambda x, y: gradient([(0, (10, 14, 40)), (300, (48, 40, 92)), (400, (96, 64, 112))], y))
    stars(c, 11, 220, 380, big=14)
    # A crescent moon.
    for y in range(40, 130):
        for x in range(470, 570):
            inside = math.hypot(x - 520, y - 86) < 30
            bitten = math.hypot(x - 532, y - 78) < 26
            if inside and not bitten:
                c.put(x, y, (250, 244, 210))
    glow(c, 520, 86, 70, (200, 190, 255), 0.25)

    def ridge(x):
        return 392 + 22 * math.sin(x / 110.0) + 8 * math.sin(x / 37.0 + 0.4)

    for x in range(640):
        for y in range(int(ridge(x)), 480):
            c.put(x, y, mix((24, 26, 50), (10, 12, 24), (y - ridge(x)) / 90.0))
    # A lighthouse on the right and its beam.
    c.polygon([(578, 392), (592, 392), (589, 330), (581, 330)], (210, 206, 214))
    for band in (345, 365):
        c.rect(580, band, 591, band + 8, (170, 60, 60))
    c.rect(579, 318, 592, 330, (40, 40, 56))
    glow(c, 585, 324, 40, (255, 226, 150), 0.9)
    c.polygon([(585, 320), (420, 280), (420, 300)], (255, 236, 180), 0.18)
    return c


def picture_village():
    c = Canvas(640, 480)
    c.fill(lambda x, y: gradient([(0, (70, 60, 120)), (170, (230, 140, 110)), (230, (250, 200, 150))], y))
    stars(c, 5, 40, 90)
    # The hill behind the village, with the path to its top.
    def hill(x):
        return 250 - 150 * math.exp(-((x - 320) / 150.0) ** 2)

    for x in range(640):
        for y in range(int(hill(x)), 480):
            c.put(x, y, mix((96, 84, 120), (70, 66, 96), (y - hill(x)) / 160.0))
    for i in range(60):
        t = i / 59
        x = 320 + 46 * math.sin(t * 5.0) * (1 - t)
        y = 112 + t * 150
        c.disc(x, y, 3 + 3 * t, (150, 130, 140), 0.8)
    # Sea and pier on the right.
    for y in range(250, 330):
        for x in range(440, 640):
            c.put(x, y, mix((70, 90, 140), (40, 60, 100), (y - 250) / 80.0))
    rnd = random.Random(3)
    for _ in range(70):
        x, y = rnd.uniform(445, 635), rnd.uniform(255, 325)
        c.rect(x, y, x + rnd.uniform(4, 12), y + 1, (150, 170, 210), 0.6)
    c.rect(470, 296, 640, 306, (110, 80, 56))
    for px in range(480, 640, 26):
        c.rect(px, 306, px + 4, 330, (80, 56, 40))
    c.polygon([(612, 250), (624, 250), (622, 212), (614, 212)], (220, 214, 220))
    c.rect(612, 204, 625, 213, (50, 50, 60))
    # The ground of the village.
    for y in range(250, 480):
        for x in range(0, 640):
            if x < 440 or y >= 330:
                c.put(x, y, mix((128, 106, 96), (84, 70, 70), (y - 250) / 230.0))
    for y in range(300, 420):
        for x in range(180, 470):
            d = ((x - 320) / 150.0) ** 2 + ((y - 350) / 62.0) ** 2
            if d < 1:
                c.blend(x, y, (170, 150, 130), 0.5 * (1 - d))

    def house(x0, x1, base, height, roof, wall, windows):
        c.rect(x0, base - height, x1, base, wall)
        mid = (x0 + x1) / 2
        c.polygon([(x0 - 8, base - height), (x1 + 8, base - height), (mid, base - height - roof)],
                  (62, 44, 62))
        for wx, wy in windows:
            c.rect(x0 + wx, base - height + wy, x0 + wx + 12, base - height + wy + 14, (255, 212, 120))

    house(250, 300, 250, 56, 30, (104, 80, 92), [(10, 14), (30, 14)])
    house(360, 420, 252, 64, 34, (98, 76, 96), [(12, 16), (38, 16)])
    house(200, 240, 246, 40, 22, (92, 72, 86), [(14, 12)])
    # The bakery on the left, with its chimney and a round sign.
    c.rect(150, 110, 168, 150, (84, 60, 60))
    house(40, 190, 290, 120, 50, (150, 104, 84), [(16, 24), (110, 24)])
    c.rect(92, 230, 130, 290, (80, 52, 40))
    c.disc(60, 200, 14, (236, 196, 120))
    c.disc(60, 200, 9, (190, 120, 60))
    # The well in the middle of the square.
    c.rect(296, 282, 344, 326, (120, 118, 126))
    for row in range(282, 326, 8):
        c.rect(296, row, 344, row + 1, (90, 88, 98))
    c.rect(300, 246, 304, 284, (96, 66, 46))
    c.rect(336, 246, 340, 284, (96, 66, 46))
    c.polygon([(288, 248), (352, 248), (320, 230)], (96, 66, 46))
    # Plaques where the names of the three places stand.
    for x, y in ((72, 300), (280, 336), (514, 340)):
        c.paste(framed_box(84, 28, (246, 238, 218), 255, (130, 104, 70), 5), x, y)
    return c


def picture_bakery():
    c = Canvas(640, 480)
    c.fill(lambda x, y: gradient([(0, (176, 118, 80)), (330, (132, 86, 58))], y))
    for x in range(0, 640, 40):
        c.rect(x, 0, x + 1, 330, (120, 78, 52), 0.6)
    # The window and the evening outside.
    for y in range(60, 200):
        for x in range(50, 200):
            c.put(x, y, gradient([(60, (110, 90, 150)), (200, (250, 180, 130))], y))
    c.rect(122, 60, 128, 200, (90, 60, 40))
    c.rect(50, 127, 200, 133, (90, 60, 40))
    for edge in ((44, 54, 50, 206), (200, 54, 206, 206), (44, 54, 206, 60), (44, 200, 206, 206)):
        c.rect(*edge, (90, 60, 40))
    # Shelves of bread.
    rnd = random.Random(8)
    for shelf in (112, 196):
        c.rect(230, shelf, 400, shelf + 8, (100, 64, 40))
        x = 240
        while x < 380:
            w = rnd.uniform(26, 36)
            for y in range(shelf - 16, shelf):
                for xx in range(int(x), int(x + w)):
                    d = ((xx - x - w / 2) / (w / 2)) ** 2 + ((y - shelf + 1) / 15.0) ** 2
                    if d < 1:
                        c.put(xx, y, mix((222, 164, 86), (170, 104, 50), d))
            x += w + 6
    # The oven: a brick arch with a dark mouth.
    c.rect(420, 170, 610, 330, (150, 72, 52))
    for row in range(170, 330, 12):
        c.rect(420, row, 610, row + 1, (110, 50, 40))
        offset = 0 if (row // 12) % 2 else 15
        for col in range(420 + offset, 610, 30):
            c.rect(col, row, col + 1, row + 12, (110, 50, 40))
    for y in range(200, 300):
        for x in range(450, 580):
            if (x - 515) ** 2 / 65.0 ** 2 + (y - 300) ** 2 / 90.0 ** 2 < 1:
                c.put(x, y, (32, 22, 22))
    # The counter.
    for y in range(330, 480):
        for x in range(640):
            c.put(x, y, mix((126, 84, 54), (92, 60, 40), (y - 330) / 150.0))
    c.rect(0, 330, 640, 336, (150, 104, 70))
    return c


def picture_well():
    c = Canvas(640, 480)
    c.fill(lambda x, y: gradient([(0, (12, 18, 44)), (260, (40, 50, 90)), (300, (56, 60, 84))], y))
    stars(c, 21, 120, 260, big=8)
    c.disc(120, 80, 28, (248, 244, 222))
    glow(c, 120, 80, 90, (200, 210, 255), 0.25)
    for y in range(260, 480):
        for x in range(640):
            c.put(x, y, mix((62, 62, 74), (36, 36, 46), (y - 260) / 220.0))
    rnd = random.Random(4)
    for _ in range(160):
        x, y = rnd.uniform(0, 640), rnd.uniform(262, 480)
        c.rect(x, y, x + rnd.uniform(10, 22), y + 1, (80, 80, 94), 0.7)
    # The moonlight on the square.
    for y in range(300, 420):
        for x in range(120, 520):
            d = ((x - 320) / 200.0) ** 2 + ((y - 360) / 60.0) ** 2
            if d < 1:
                c.blend(x, y, (120, 130, 170), 0.35 * (1 - d))
    # The well: posts, roof, stone body and its rim.
    c.rect(236, 100, 246, 260, (96, 66, 46))
    c.rect(394, 100, 404, 260, (96, 66, 46))
    c.polygon([(200, 104), (440, 104), (320, 40)], (90, 58, 40))
    c.polygon([(214, 104), (426, 104), (320, 52)], (112, 74, 50))
    c.rect(246, 118, 394, 124, (80, 54, 38))
    c.rect(317, 124, 323, 140, (40, 36, 36))
    c.rect(306, 140, 334, 170, (70, 70, 60))
    c.rect(309, 143, 331, 167, (100, 100, 84))
    for y in range(220, 330):
        for x in range(230, 410):
            if y > 226 or ((x - 320) / 90.0) ** 2 + ((y - 226) / 24.0) ** 2 < 1:
                stone = ((x + (y // 12) * 11) // 24) % 2
                mortar = y % 12 == 0 or (x + (y // 12) * 11) % 24 == 0
                c.put(x, y, (84, 84, 92) if mortar else ((126, 124, 132) if stone else (112, 110, 120)))
    for y in range(204, 250):
        for x in range(226, 414):
            d = ((x - 320) / 94.0) ** 2 + ((y - 226) / 24.0) ** 2
            if d < 1:
                inner = ((x - 320) / 80.0) ** 2 + ((y - 226) / 17.0) ** 2
                c.put(x, y, (16, 18, 30) if inner < 1 else (140, 138, 146))
    return c


def picture_harbour():
    c = Canvas(1280, 480)

    def sky(x, y):
        left = gradient([(0, (120, 90, 150)), (250, (246, 170, 120))], y)
        right = gradient([(0, (24, 26, 70)), (250, (70, 70, 130))], y)
        return mix(left, right, x / 1279.0)

    c.fill(sky)
    stars(c, 9, 160, 200)
    for y in range(250, 480):
        for x in range(1280):
            base = mix((60, 84, 130), (24, 40, 76), (y - 250) / 230.0)
            c.put(x, y, mix(base, (20, 26, 56), x / 1600.0))
    rnd = random.Random(12)
    for _ in range(420):
        x, y = rnd.uniform(0, 1280), rnd.uniform(254, 480)
        c.rect(x, y, x + rnd.uniform(6, 20) * (1 + (y - 250) / 150.0), y + 1, (140, 160, 200),
               0.5 * (1 - x / 1800.0))
    # The village shore and the pier on the left.
    for x in range(0, 300):
        top = 226 + 10 * math.sin(x / 40.0)
        for y in range(int(top), 258):
            c.put(x, y, (58, 46, 60))
    for x0, w, h in ((10, 40, 40), (60, 50, 56), (120, 44, 36), (176, 56, 48)):
        c.rect(x0, 230 - h, x0 + w, 232, (74, 56, 70))
        c.polygon([(x0 - 5, 230 - h), (x0 + w + 5, 230 - h), (x0 + w / 2, 230 - h - 18)], (50, 38, 52))
        c.rect(x0 + 10, 240 - h, x0 + 20, 252 - h, (255, 210, 120))
    c.rect(140, 270, 420, 282, (110, 80, 56))
    for px in range(150, 420, 30):
        c.rect(px, 282, px + 5, 320, (80, 56, 40))
    # The cape and its lighthouse on the right.
    c.polygon([(1060, 480), (1080, 300), (1130, 250), (1210, 236), (1280, 240), (1280, 480)],
              (34, 30, 44))
    c.polygon([(1150, 236), (1190, 236), (1182, 110), (1158, 110)], (226, 222, 228))
    for band in (140, 180, 220):
        c.polygon([(1152, band + 10), (1188, band + 10), (1187, band), (1153, band)], (176, 60, 60))
    c.rect(1152, 84, 1188, 110, (44, 44, 58))
    c.polygon([(1148, 84), (1192, 84), (1170, 64)], (70, 60, 70))
    c.rect(1146, 108, 1194, 112, (60, 56, 66))
    return c


def picture_night():
    c = Canvas(640, 480)
    c.fill(lambda x, y: gradient([(0, (8, 10, 30)), (330, (30, 30, 72)), (400, (60, 48, 96))], y))
    # A band of faint light across the sky.
    rnd = random.Random(31)
    for _ in range(2600):
        t = rnd.uniform(-0.1, 1.1)
        x = t * 640
        y = 40 + t * 260 + rnd.gauss(0, 34)
        c.blend(int(x), int(y), (200, 200, 255), rnd.uniform(0.05, 0.3))
    stars(c, 33, 420, 360, big=30)

    def ridge(x):
        return 360 + 60 * math.exp(-((x - 420) / 260.0) ** 2) * -1 + 30 * math.sin(x / 140.0)

    for x in range(640):
        for y in range(int(ridge(x)), 480):
            c.put(x, y, mix((18, 20, 34), (8, 8, 16), (y - ridge(x)) / 120.0))
    # The lantern on its post, lit.
    c.rect(418, 270, 422, 330, (30, 26, 26))
    c.rect(410, 252, 430, 272, (255, 216, 130))
    c.rect(408, 248, 432, 252, (40, 34, 30))
    glow(c, 420, 262, 60, (255, 210, 130), 0.8)
    # The village's lights far below.
    for x, y in ((60, 452), (84, 458), (120, 449), (150, 462), (176, 455)):
        c.disc(x, y, 1.6, (255, 214, 130))
    return c


# --- Pieces -------------------------------------------------------------------------

def piece_msgbox():
    return framed_box(600, 130, (252, 248, 238), 240, (90, 80, 100), 10)


def piece_strip():
    return framed_box(600, 56, (252, 248, 238), 240, (90, 80, 100), 10)


def piece_plaque():
    return framed_box(184, 118, (246, 238, 218), 255, (130, 104, 70), 8)


def piece_panel():
    return framed_box(520, 380, (250, 246, 236), 240, (70, 70, 90), 12)


def piece_noimage():
    c = Canvas(80, 60, (206, 202, 196, 255))
    for i in range(80):
        y = i * 59 / 79
        c.put(i, int(y), (150, 146, 140))
        c.put(i, 59 - int(y), (150, 146, 140))
    return c


def piece_glow():
    c = Canvas(96, 96)
    glow(c, 48, 48, 48, (255, 214, 130), 1.0)
    c.disc(48, 48, 6, (255, 250, 220))
    return c


def piece_boat():
    c = Canvas(120, 72)
    c.polygon([(4, 50), (116, 50), (100, 68), (18, 68)], (110, 66, 44))
    c.rect(4, 50, 116, 53, (150, 96, 60))
    c.rect(58, 6, 62, 50, (70, 50, 40))
    c.polygon([(62, 8), (62, 46), (104, 46)], (244, 240, 228))
    c.polygon([(57, 14), (57, 46), (24, 46)], (230, 226, 214))
    return c


def cat_cell(tail_up, active):
    cell = Canvas(48, 48)
    ink = (22, 20, 30)
    cell.disc(24, 36, 12, ink)
    cell.disc(24, 18, 9, ink)
    cell.polygon([(16, 14), (19, 4), (23, 11)], ink)
    cell.polygon([(32, 14), (29, 4), (25, 11)], ink)
    for i in range(16):
        t = i / 15
        if tail_up:
            x, y = 34 + 8 * math.sin(t * 2.2), 44 - 30 * t
        else:
            x, y = 34 + 10 * t, 46 - 6 * math.sin(t * 3.0)
        cell.disc(x, y, 2.6, ink)
    eye = (236, 250, 120) if active else (190, 220, 90)
    cell.rect(19, 17, 22, 20, eye)
    cell.rect(26, 17, 29, 20, eye)
    if active:
        for dx, dy in ((0, 0), (4, 0)):
            cell.disc(38 + dx, 6 + dy, 2.6, (236, 110, 140))
        cell.polygon([(35.5, 7), (44.5, 7), (40, 13)], (236, 110, 140))
    return cell


def piece_cat():
    c = Canvas(96, 96)
    for row, active in enumerate((False, True)):
        for col, tail_up in enumerate((False, True)):
            c.paste(cat_cell(tail_up, active), col * 48, row * 48)
    return c


def lantern_cell(frame, active):
    cell = Canvas(32, 48)
    iron = (50, 44, 40)
    if active:
        glow(cell, 16, 26, 16, (255, 226, 150), 0.8)
    cell.rect(14, 0, 18, 6, iron)
    cell.polygon([(6, 12), (26, 12), (16, 5)], iron)
    flame = [0.75, 0.95, 0.85, 1.0][frame]
    body = mix((150, 110, 60), (255, 224, 140), flame if active else flame * 0.7)
    cell.rect(8, 12, 24, 38, body)
    cell.rect(8, 12, 24, 14, iron)
    cell.rect(8, 36, 24, 40, iron)
    cell.rect(15, 14, 17, 36, iron)
    cell.rect(11, 40, 21, 46, iron)
    return cell


def piece_lantern():
    c = Canvas(128, 96)
    for row, active in enumerate((False, True)):
        for frame in range(4):
            c.paste(lantern_cell(frame, active), frame * 32, row * 48)
    return c


def piece_menubutton():
    c = Canvas(48, 96)
    for row, fill in enumerate(((250, 246, 236), (255, 230, 160))):
        c.disc(24, row * 48 + 24, 21, (90, 80, 100))
        c.disc(24, row * 48 + 24, 19, fill)
        for dy in (-7, 0, 7):
            c.rect(14, row * 48 + 23 + dy, 34, row * 48 + 26 + dy, (90, 80, 100))
    return c


# name: (drawing function, has transparency)
PICTURES = {
    "title.png": (picture_title, False),
    "hills.png": (picture_hills, False),
    "dawn.png": (picture_dawn, False),
    "village.png": (picture_village, False),
    "bakery.png": (picture_bakery, False),
    "well.png": (picture_well, False),
    "harbour.png": (picture_harbour, False),
    "night.png": (picture_night, False),
    "msgbox.png": (piece_msgbox, True),
    "strip.png": (piece_strip, True),
    "plaque.png": (piece_plaque, True),
    "panel.png": (piece_panel, True),
    "noimage.png": (piece_noimage, False),
    "glow.png": (piece_glow, True),
    "boat.png": (piece_boat, True),
    "cat.png": (piece_cat, True),
    "lantern.png": (piece_lantern, True),
    "menubutton.png": (piece_menubutton, True),
}


def main(names):
    here = os.path.dirname(os.path.abspath(__file__))
    for name in names or PICTURES:
        if name not in PICTURES:
            raise SystemExit("unknown picture %s; known: %s" % (name, " ".join(PICTURES)))
        draw, alpha = PICTURES[name]
        write_png(os.path.join(here, name), draw(), alpha)


if __name__ == "__main__":
    main(sys.argv[1:])
