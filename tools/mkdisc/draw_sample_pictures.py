#!/usr/bin/env python3
"""Draws the sample disc's front-end pictures as PNG sources (data/sample_src/art/**.tex.png), and
the save banner's two pictures (data/sample_src/banner.tga.png and icon.tga.png).

Every picture is drawn here from a few shapes and colours, so the sample disc carries no art
from elsewhere; the disc tool turns each PNG into its ".tex" (or, for the banner's, its ".tga").
Run it again after changing the table: the same table always writes the same bytes.

    tools/mkdisc/draw_sample_pictures.py [SOURCE_DIR]   (default: data/sample_src)
"""
import math
import os
import re
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def put(self, x, y, rgba, cover=1.0):
        if 0 <= x < self.width and 0 <= y < self.height and cover > 0:
            dst = self.px[y * self.width + x]
            a = rgba[3] / 255.0 * min(cover, 1.0)
            for i in range(3):
                dst[i] = round(rgba[i] * a + dst[i] * (1 - a))
            dst[3] = round(255 * (a + dst[3] / 255.0 * (1 - a)))

    def shade(self, rgba, inside):
        """Covers each texel by the share of its 4 x 4 samples that `inside(x, y)` takes."""
        for y in range(self.height):
            for x in range(self.width):
                hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
                self.put(x, y, rgba, hits / 16.0)

    def png(self):
        rows = b"".join(b"\0" + bytes(c for p in self.px[y * self.width:(y + 1) * self.width] for c in p)
                        for y in range(self.height))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

        head = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def hue(index, count, light=0.55):
    """An evenly spread colour of the wheel, as RGB."""
    h = (index / count) % 1.0
    out = []
    for shift in (0.0, 2.0 / 3.0, 1.0 / 3.0):
        v = abs(((h + shift) % 1.0) * 6.0 - 3.0) - 1.0
        out.append(round(255 * (light + (min(max(v, 0.0), 1.0) - 0.5) * 0.7)))
    return tuple(out)


def rounded(w, h, r, inset=0.0):
    def inside(x, y):
        cx = min(max(x, r + inset), w - r - inset)
        cy = min(max(y, r + inset), h - r - inset)
        return (x - cx) ** 2 + (y - cy) ** 2 <= (r) ** 2 and inset <= x <= w - inset and inset <= y <= h - inset
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = (side(a, b, x, y), side(b, c, x, y), side(c, a, x, y))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


WHITE = (255, 255, 255, 255)
INK = (30, 34, 52, 255)


def panel(w, h, colour, alpha=255, border=WHITE):
    c = Canvas(w, h)
    r = min(w, h) / 4
    c.shade(border, rounded(w, h, r))
    c.shade(colour + (alpha,), rounded(w, h, r - 1.5, 2))
    return c


def arrow(size, direction, colour):
    c = Canvas(size, size)
    s = size
    points = {"Up": ((s / 2, 2), (s - 3, s - 3), (3, s - 3)),
              "Down": ((3, 3), (s - 3, 3), (s / 2, s - 2)),
              "Left": ((2, s / 2), (s - 3, 3), (s - 3, s - 3)),
              "Right": ((3, 3), (s - 2, s / 2), (3, s - 3))}[direction]
    c.shade(INK, triangle(*points))
    inner = [((p[0] - s / 2) * 0.7 + s / 2, (p[1] - s / 2) * 0.7 + s / 2) for p in points]
    c.shade(colour + (255,), triangle(*inner))
    return c


def radial(size, colour, cover):
    """Each pixel in `colour`, covered by `cover` of its distance from the middle (1 at the edge)."""
    c = Canvas(size, size)
    r = size / 2
    for y in range(size):
        for x in range(size):
            c.put(x, y, colour + (255,), cover(math.hypot(x + 0.5 - r, y + 0.5 - r) / r))
    return c


def glow(size, colour):
    return radial(size, colour, lambda d: max(0.0, 1.0 - d) ** 2)


def puff(size, grow=1.0):
    """A soft white cloud of three lobes, for smoke and dust; `grow` spreads the lobes."""
    c = Canvas(size, size)
    r = size / 2
    lobes = ((0.0, 0.0, 0.55), (-0.3 * grow, 0.15, 0.4), (0.3 * grow, 0.1, 0.42))
    for y in range(size):
        for x in range(size):
            u, v = (x + 0.5 - r) / r, (y + 0.5 - r) / r
            cover = max(max(0.0, 1.0 - math.hypot(u - lx, v - ly) / lr) for lx, ly, lr in lobes)
            c.put(x, y, (255, 255, 255, 255), min(1.0, cover * 1.6) ** 1.5)
    return c


def soft_ring(size, width):
    return radial(size, (255, 255, 255), lambda d: max(0.0, 1.0 - abs(d - (1.0 - width)) / width))


def twinkle(size, colour):
    """A sparkle: four long thin rays and four short ones round a bright core, over a faint glow,
    so that drawn large it reads as a point of light, not as a blur."""
    c = glow(size, colour)
    for px in c.px:
        px[3] = round(px[3] * 0.35)
    r = size / 2

    def rays(x, y, reach, width):
        u, v = abs(x - r) / r, abs(y - r) / r
        straight = (u <= reach and v <= width * (1 - u / reach)) or (v <= reach and u <= width * (1 - v / reach))
        d, e = abs(u - v) / math.sqrt(2), (u + v) / math.sqrt(2)
        slanted = e <= reach * 0.55 and d <= width * (1 - e / (reach * 0.55))
        return straight or slanted

    c.shade(colour + (255,), lambda x, y: rays(x, y, 0.98, 0.12))
    c.shade((255, 255, 255, 255), circle(r, r, size * 0.09))
    return c


def crystal(cx, cy, r, turn=0.0):
    """A six-armed ice crystal's pen segments: each arm with two pairs of side branches."""
    segments = []
    for k in range(6):
        a = turn + k * math.pi / 3
        ux, uy = math.cos(a), math.sin(a)
        segments.append(((cx, cy), (cx + ux * r, cy + uy * r)))
        for at, length in ((0.45, 0.3), (0.7, 0.2)):
            bx, by = cx + ux * r * at, cy + uy * r * at
            for side in (-1, 1):
                b = a + side * math.pi / 4
                segments.append(((bx, by), (bx + math.cos(b) * r * length, by + math.sin(b) * r * length)))
    return segments


def frost_blob(size):
    """One patch of the screen-scrub attack's frost: a soft icy disc, clear at its rim so that
    overlapping patches melt into one sheet, with a crystal over it. The attack turns each patch
    its own way, so the crystal has no up."""
    c = radial(size, (214, 232, 250), lambda d: 0.55 * max(0.0, 1.0 - d * d))
    stroke(c, crystal(size / 2, size / 2, size * 0.4), 1.1, (250, 253, 255, 150))
    return c


def frosted_screen(w, h, stretch):
    """The frosted layer under the attack's patches: thin in the middle, thick at the edges and
    the corners where frost gathers on a pane, strewn with small crystals. The screen stretches
    the picture `stretch` times more across than down, so the crystals are drawn that much taller
    to look round there."""
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            # distance from the middle, 1 at the nearer edge along each axis
            u, v = abs(x + 0.5 - w / 2) / (w / 2), abs(y + 0.5 - h / 2) / (h / 2)
            edge = max(u, v) ** 3 * 0.45 + (u * v) ** 2 * 0.35
            c.put(x, y, (220, 236, 252, 255), 0.18 + min(edge, 0.62))
    # crystals on a fixed jittered grid (a hash of the cell, so the picture never changes)
    cell = 16
    for gy in range(h // cell):
        for gx in range(w // cell):
            seed = (gx * 73856093 ^ gy * 19349663) & 0xFFFF
            cx = gx * cell + 3 + seed % (cell - 6)
            cy = gy * cell + 3 + (seed >> 5) % (cell - 6)
            arms = [((ax, cy + (ay - cy) * stretch), (bx, cy + (by - cy) * stretch))
                    for (ax, ay), (bx, by) in crystal(cx, cy, 3 + seed % 3, seed % 60 * math.pi / 180)]
            stroke(c, arms, 0.9, (250, 253, 255, 150))
    return c


def star(size):
    c = Canvas(size, size)
    r = size / 2
    points = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r * (0.95 if k % 2 == 0 else 0.42)
        points.append((r + rr * math.cos(a), r + rr * math.sin(a)))
    for k in range(10):
        c.shade((255, 255, 255, 255), triangle((r, r), points[k], points[(k + 1) % 10]))
    return c


def trail(width, length):
    """A ribbon's texture: bright along its middle, fading to its edges (u across the ribbon)."""
    c = Canvas(width, length)
    for y in range(length):
        for x in range(width):
            u = abs((x + 0.5) / width * 2.0 - 1.0)
            c.put(x, y, (255, 255, 255, 255), max(0.0, 1.0 - u) ** 1.5)
    return c


def figure(size, colour):
    """A round character standing: body, head and two eyes."""
    c = Canvas(size, size)
    s = size
    c.shade(colour + (255,), circle(s / 2, s * 0.66, s * 0.3))
    c.shade(colour + (255,), circle(s / 2, s * 0.3, s * 0.2))
    for ex in (s * 0.42, s * 0.58):
        c.shade(WHITE, circle(ex, s * 0.28, s * 0.05))
        c.shade(INK, circle(ex, s * 0.29, s * 0.025))
    return c


def face(size, colour, index):
    c = Canvas(size, size, colour + (255,))
    s = size
    c.shade((255, 224, 189, 255), circle(s / 2, s / 2, s * 0.34))
    for ex in (s * 0.4, s * 0.6):
        c.shade(INK, circle(ex, s * 0.44, s * 0.04))
    smile = 0.08 + 0.02 * (index % 3)
    c.shade(INK, lambda x, y: ring(s / 2, s * 0.5, s * 0.14, s * (0.14 + 0.035))(x, y) and y > s * (0.5 + smile))
    return c


def cursor(size, kind, colour):
    c = Canvas(size, size)
    s = size
    if kind == "Point":
        c.shade(INK, triangle((2, 2), (s * 0.8, s * 0.5), (s * 0.45, s * 0.85)))
        c.shade(colour + (255,), triangle((5, 5), (s * 0.7, s * 0.5), (s * 0.45, s * 0.74)))
    else:
        r = s * (0.3 if kind in ("Grab", "Press") else 0.42)
        c.shade(INK, circle(s / 2, s / 2, r + 1.5))
        c.shade(colour + (255,), circle(s / 2, s / 2, r))
        if kind == "Press":
            c.shade(WHITE, circle(s / 2, s / 2, r * 0.4))
    return c


def reticle(size, inner):
    c = Canvas(size, size)
    s = size
    if inner:
        c.shade((255, 80, 60, 255), circle(s / 2, s / 2, s * 0.12))
    else:
        c.shade((255, 80, 60, 255), ring(s / 2, s / 2, s * 0.36, s * 0.46))
        for b in (box(s * 0.47, 0, s * 0.53, s * 0.2), box(s * 0.47, s * 0.8, s * 0.53, s),
                  box(0, s * 0.47, s * 0.2, s * 0.53), box(s * 0.8, s * 0.47, s, s * 0.53)):
            c.shade((255, 80, 60, 255), b)
    return c


def checks(w, h, a, b, cell):
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            c.put(x, y, a if (x // cell + y // cell) % 2 == 0 else b)
    return c


def gradient(w, h, top, bottom, alpha=255):
    c = Canvas(w, h)
    for y in range(h):
        t = y / max(h - 1, 1)
        colour = tuple(round(top[i] * (1 - t) + bottom[i] * t) for i in range(3)) + (alpha,)
        for x in range(w):
            c.put(x, y, colour)
    return c


def button_letter(size, letter, colour):
    """A round remote button with its mark: A a ring with a bar, B a notch, 1 a bar."""
    c = Canvas(size, size)
    s = size
    c.shade(INK, circle(s / 2, s / 2, s * 0.47))
    c.shade(colour + (255,), circle(s / 2, s / 2, s * 0.4))
    if letter == "A":
        c.shade(WHITE, triangle((s / 2, s * 0.22), (s * 0.72, s * 0.76), (s * 0.28, s * 0.76)))
        c.shade(colour + (255,), triangle((s / 2, s * 0.42), (s * 0.6, s * 0.7), (s * 0.4, s * 0.7)))
    elif letter == "B":
        c.shade(WHITE, box(s * 0.32, s * 0.25, s * 0.62, s * 0.75))
        c.shade(colour + (255,), box(s * 0.42, s * 0.35, s * 0.55, s * 0.45))
        c.shade(colour + (255,), box(s * 0.42, s * 0.55, s * 0.55, s * 0.65))
    else:
        c.shade(WHITE, box(s * 0.44, s * 0.22, s * 0.56, s * 0.78))
    return c


def check_mark(size, colour):
    c = Canvas(size, size)
    s = size

    def inside(x, y):
        d1 = abs((y - s * 0.55) - (x - s * 0.2)) / math.sqrt(2)
        d2 = abs((y - s * 0.75) + (x - s * 0.4)) / math.sqrt(2)
        return (d1 < s * 0.08 and s * 0.15 < x < s * 0.42) or (d2 < s * 0.08 and s * 0.38 < x < s * 0.85)
    c.shade(colour + (255,), inside)
    return c


def banner(w, h, colour, stripe):
    c = panel(w, h, colour)
    for i in range(4, w - 4, 12):
        c.shade(stripe + (160,), box(i, h * 0.35, i + 5, h * 0.65))
    return c


def crown(w, h):
    c = Canvas(w, h)
    gold = (255, 205, 60, 255)
    c.shade(gold, box(w * 0.15, h * 0.6, w * 0.85, h * 0.9))
    for px in (0.15, 0.5, 0.85):
        c.shade(gold, triangle((w * (px - 0.15), h * 0.62), (w * (px + 0.15), h * 0.62), (w * px, h * 0.1)))
    c.shade((220, 40, 60, 255), circle(w * 0.5, h * 0.74, h * 0.08))
    return c


def lock(size):
    c = Canvas(size, size)
    s = size
    c.shade((200, 200, 210, 255), ring(s / 2, s * 0.4, s * 0.16, s * 0.25))
    c.shade((240, 190, 60, 255), box(s * 0.22, s * 0.42, s * 0.78, s * 0.9))
    c.shade(INK, circle(s / 2, s * 0.62, s * 0.06))
    return c


def trashcan(size):
    c = Canvas(size, size)
    s = size
    c.shade((150, 160, 170, 255), box(s * 0.2, s * 0.25, s * 0.8, s * 0.92))
    c.shade((110, 120, 130, 255), box(s * 0.12, s * 0.15, s * 0.88, s * 0.25))
    for x in (0.35, 0.5, 0.65):
        c.shade((90, 100, 110, 255), box(s * (x - 0.03), s * 0.35, s * (x + 0.03), s * 0.85))
    return c


def scene(w, h, sky, ground, index):
    """An environment card: a sky gradient, a hill line and a sun or moon, per environment."""
    c = gradient(w, h, sky, tuple(min(255, v + 60) for v in sky))
    phase = index * 1.7

    def hill(x, y):
        return y > h * (0.62 + 0.08 * math.sin(x / w * 6.28 + phase))
    c.shade(ground + (255,), hill)
    c.shade((255, 240, 180, 255), circle(w * (0.2 + 0.06 * (index % 4)), h * 0.25, min(w, h) * 0.09))
    return c


def note(size):
    c = Canvas(size, size)
    s = size
    c.shade(INK, circle(s * 0.35, s * 0.72, s * 0.14))
    c.shade(INK, box(s * 0.45, s * 0.18, s * 0.52, s * 0.72))
    c.shade(INK, triangle((s * 0.5, s * 0.18), (s * 0.8, s * 0.3), (s * 0.5, s * 0.36)))
    return c


def burst(size, colour):
    c = Canvas(size, size)
    s = size
    for k in range(8):
        a = k * math.pi / 4
        c.shade(colour + (255,), triangle((s / 2, s / 2), (s / 2 + math.cos(a - 0.2) * s * 0.45,
                                                          s / 2 + math.sin(a - 0.2) * s * 0.45),
                                          (s / 2 + math.cos(a + 0.2) * s * 0.45, s / 2 + math.sin(a + 0.2) * s * 0.45)))
    return c


def shape_icon(size, kind, colour):
    c = Canvas(size, size)
    s = size
    if kind == "Boss":
        c.shade(colour + (255,), circle(s / 2, s / 2, s * 0.4))
        c.shade(INK, triangle((s * 0.3, s * 0.35), (s * 0.45, s * 0.45), (s * 0.3, s * 0.5)))
        c.shade(INK, triangle((s * 0.7, s * 0.35), (s * 0.55, s * 0.45), (s * 0.7, s * 0.5)))
    elif kind == "Skydive":
        c.shade(colour + (255,), lambda x, y: circle(s / 2, s * 0.55, s * 0.4)(x, y) and y < s * 0.5)
        c.shade(INK, box(s * 0.48, s * 0.5, s * 0.52, s * 0.85))
    elif kind == "Shape":
        c.shade(colour + (255,), triangle((s / 2, s * 0.1), (s * 0.9, s * 0.85), (s * 0.1, s * 0.85)))
    elif kind == "Butterfly":
        for sx in (-1, 1):
            c.shade(colour + (255,), circle(s / 2 + sx * s * 0.2, s * 0.4, s * 0.18))
            c.shade(colour + (255,), circle(s / 2 + sx * s * 0.15, s * 0.68, s * 0.13))
        c.shade(INK, box(s * 0.47, s * 0.25, s * 0.53, s * 0.8))
    elif kind == "Fish":
        c.shade(colour + (255,), lambda x, y: ((x - s * 0.42) / (s * 0.3)) ** 2 + ((y - s / 2) / (s * 0.18)) ** 2 < 1)
        c.shade(colour + (255,), triangle((s * 0.66, s / 2), (s * 0.92, s * 0.28), (s * 0.92, s * 0.72)))
        c.shade(INK, circle(s * 0.26, s * 0.46, s * 0.05))
    elif kind == "Handheld":
        c.shade(INK, rounded(s, s, s * 0.1, s * 0.15))
        c.shade(colour + (255,), box(s * 0.25, s * 0.25, s * 0.75, s * 0.48))
        c.shade(colour + (255,), box(s * 0.25, s * 0.54, s * 0.75, s * 0.78))
    elif kind in ("Accuracy", "GuruTime"):
        c.shade(colour + (255,), ring(s / 2, s / 2, s * 0.3, s * 0.44))
        if kind == "Accuracy":
            c.shade(colour + (255,), circle(s / 2, s / 2, s * 0.14))
        else:
            c.shade(colour + (255,), box(s * 0.47, s * 0.2, s * 0.53, s * 0.52))
            c.shade(colour + (255,), box(s * 0.47, s * 0.47, s * 0.72, s * 0.53))
    return c


def pictures():
    """Disc path (without ".tex") to its drawing."""
    out = {}
    out["art/UiCrosshair"] = reticle(32, False)
    # The effects' particles: white, so that each particle's colour tints them.
    out["art/fx/Spark"] = glow(32, (255, 255, 255))
    out["art/fx/Puff"] = puff(32)
    out["art/fx/Ring"] = soft_ring(64, 0.25)
    out["art/fx/Star"] = star(32)
    out["art/fx/Trail"] = trail(16, 32)
    # Four frames of a puff spreading, side by side, for animated quads.
    frames = Canvas(128, 32)
    for k in range(4):
        frame = puff(32, 0.6 + 0.3 * k)
        for i, px in enumerate(frame.px):
            frames.px[(i // 32) * 128 + k * 32 + i % 32] = list(px)
    out["art/fx/PuffFrames"] = frames
    # The screen-scrub attack's frost: the layer over a player's view and the patches on it.
    out["art/FrostBlob"] = frost_blob(32)
    out["art/FrostedScreen"] = frosted_screen(128, 128, (640 / 128) / (480 / 128))
    net = Canvas(32, 32)
    net.shade((240, 240, 240, 255), ring(16, 16, 12, 15))
    for k in range(5):
        net.shade((240, 240, 240, 200), box(4 + k * 6, 4, 5 + k * 6, 28))
        net.shade((240, 240, 240, 200), box(4, 4 + k * 6, 28, 5 + k * 6))
    out["art/CursorNet"] = net
    out["art/ui/GreenCheck"] = check_mark(32, (60, 200, 80))
    corner = Canvas(16, 16)
    corner.shade(WHITE, lambda x, y: (x < 3 or y < 3) and x < 16 and y < 16)
    out["art/ui_boxcorner"] = corner
    out["art/ui/TargetingReticleOuter"] = reticle(64, False)
    out["art/ui/TargetingReticleInner"] = reticle(64, True)
    for letter, colour in (("A", (70, 120, 220)), ("B", (220, 80, 70)), ("1", (120, 120, 130))):
        out["art/ui/WiimoteButton" + letter] = button_letter(32, letter, colour)
    out["art/ui/YouWin"] = banner(128, 32, (240, 190, 50), (255, 255, 255))
    out["art/ui/YouLose"] = banner(128, 32, (110, 110, 140), (60, 60, 80))
    out["art/ui/MenuWallpaper"] = checks(64, 64, (70, 110, 190, 255), (80, 124, 205, 255), 8)
    out["art/ui/Wallpaper"] = checks(64, 64, (90, 60, 150, 255), (102, 72, 164, 255), 16)
    out["art/ui/MenuTop"] = gradient(128, 32, (90, 140, 230), (40, 80, 170))
    out["art/ui/MenuBlock"] = panel(32, 32, (60, 100, 190))
    out["art/ui/NametagSlot"] = panel(128, 32, (40, 50, 80), 160)
    out["art/ui/Nametag"] = panel(128, 32, (250, 230, 150))
    out["art/ui/Sidebar"] = gradient(32, 128, (50, 70, 130), (20, 30, 60), 220)
    out["art/ui/ButtonTransparent"] = panel(64, 32, (255, 255, 255), 90)
    out["art/ui/ButtonPressed"] = panel(64, 32, (200, 200, 210), 255, (120, 120, 140, 255))
    out["art/ui/Sign"] = panel(64, 32, (170, 120, 70), 255, (110, 70, 40, 255))
    out["art/ui/Trashcan"] = trashcan(32)
    lined = Canvas(64, 64, (20, 30, 60, 225))
    for y in range(0, 64, 8):
        lined.shade((255, 255, 255, 40), box(0, y, 64, y + 1))
    out["art/ui/LinedTransparentBG"] = lined
    out["art/ui/ResultsTab"] = panel(128, 32, (230, 120, 50))
    out["art/ui/DarkLine"] = gradient(64, 4, (20, 20, 30), (50, 50, 70))
    out["art/ui/ProfileSelectBox"] = panel(64, 64, (255, 255, 255), 60, (255, 220, 80, 255))
    out["art/ui/DarkBlock"] = Canvas(32, 32, (10, 10, 20, 180))
    for i, name in enumerate(("Girl", "Pibbet", "Prince", "Velmfessor", "Velm")):
        out["art/Sprite%sFront" % name] = figure(64, hue(i, 5))
    rex = figure(64, (120, 180, 90))
    rex.shade((250, 250, 250, 255), triangle((24, 30), (28, 30), (26, 35)))
    out["art/Rex000"] = rex
    for i in range(31):
        out["art/ui/ProfilePics/ProfilePic%02d" % i] = face(64, hue(i, 31, 0.5), i)
    out["art/fx/SlotSelParticle"] = twinkle(32, (255, 240, 160))
    for d in ("Left", "Up", "Right", "Down"):
        out["art/ui/UIArrow" + d] = arrow(32, d, (250, 210, 60))
        out["art/ui/Arrow" + d] = arrow(32, d, (120, 200, 250))
    out["art/ui/lock"] = lock(32)
    shimmer = Canvas(64, 16)
    for x in range(64):
        a = max(0.0, 1.0 - abs(x - 32) / 32.0)
        for y in range(16):
            shimmer.put(x, y, (255, 255, 255, 255), a * 0.8)
    out["art/ui/ResultsShimmer"] = shimmer
    for kind in ("Grab", "Open", "Point", "Press"):
        out["art/ui/Cursor" + kind] = cursor(32, kind, (250, 250, 250))
    out["art/ui/OptionsIconFX"] = burst(64, (250, 170, 60))
    music = panel(64, 64, (120, 200, 250))
    music_mark = note(64)
    for i, p in enumerate(music_mark.px):
        if p[3]:
            music.put(i % 64, i // 64, tuple(p))
    out["art/ui/OptionsIconMusic"] = music
    title = panel(256, 64, (255, 214, 96))
    for k in range(6):
        title.shade(INK, circle(40 + k * 35, 32, 10))
    out["art/ui/TitleScreenTitle"] = title
    out["art/ui/UIWinCrown"] = crown(64, 32)
    # The console font's button pictures, each in the rectangle of the atlas the ROM font reads
    # it from (pixels of a 256 x 128 atlas; a flipped rectangle is drawn upright here).
    buttons = Canvas(256, 128)
    remote, grey, pad = (70, 120, 220), (120, 120, 130), (90, 170, 90)
    for letter, colour, rect in (("^", grey, (226, 50, 253, 73)), (">", grey, (228, 81, 253, 107)),
                                 ("A", remote, (0, 57, 37.5, 93.5)), ("B", (220, 80, 70), (38, 57, 72.5, 98.5)),
                                 ("1", grey, (91, 38, 118.5, 65.5)), ("1", grey, (119, 38, 146.5, 65.5)),
                                 ("+", grey, (72, 38, 90, 56)), ("-", grey, (51, 38, 70.5, 56.5)),
                                 ("1", grey, (147, 38, 185.5, 65.5)), ("1", grey, (73, 66, 110.5, 101.5)),
                                 ("A", grey, (149, 66, 186.5, 103.5)), ("B", grey, (111, 66, 148.5, 103.5)),
                                 ("1", grey, (187, 38, 224.5, 75.5)), ("1", grey, (187, 76, 224.5, 113.5)),
                                 ("1", grey, (81, 107, 131.5, 124.5)), ("1", grey, (133, 107, 183.5, 124.5)),
                                 ("1", grey, (0, 95, 38.5, 122.5)), ("1", grey, (39, 99, 77.5, 126.5)),
                                 ("A", pad, (0, 0, 37.5, 37.5)), ("B", (200, 60, 60), (38, 5, 65.5, 32.5)),
                                 ("1", grey, (66, 0, 89.5, 37.5)), ("1", grey, (90, 0, 124.5, 23.5)),
                                 ("1", (120, 80, 200), (0, 38, 50.5, 55.5)), ("1", grey, (125, 4, 177.5, 37.5)),
                                 ("1", grey, (178, 4, 230.5, 37.5))):
        left, top = int(rect[0]), int(rect[1])
        size = int(min(rect[2] - rect[0], rect[3] - rect[1]))
        sub = button_letter(size, letter, colour)
        for i, p in enumerate(sub.px):
            if p[3]:
                buttons.put(left + i % size, top + i // size, tuple(p))
    out["art/ui/controller_buttons"] = buttons
    out["art/ui/MessageWindow"] = panel(128, 64, (30, 40, 80), 220)
    for kind, colour in (("Boss", (200, 70, 70)), ("Skydive", (80, 170, 240)), ("WiiDSLevel", (150, 150, 160)),
                         ("Shape", (250, 200, 60)), ("Butterfly", (220, 120, 220))):
        out["art/ui/StageSelect%sIcon" % kind] = shape_icon(32, "Handheld" if kind == "WiiDSLevel" else kind, colour)
    out["art/ui/StageSelectAccuracy"] = shape_icon(32, "Accuracy", (250, 200, 60))
    out["art/ui/StageSelectGuruTime"] = shape_icon(32, "GuruTime", (250, 200, 60))
    out["art/ui/StageSelectAccuracyGrey"] = shape_icon(32, "Accuracy", (130, 130, 130))
    out["art/ui/StageSelectGuruTimeGrey"] = shape_icon(32, "GuruTime", (130, 130, 130))
    out["art/ui/CounterFish"] = shape_icon(32, "Fish", (240, 150, 60))
    out["art/ui/EnvSelectBack"] = gradient(256, 128, (40, 70, 140), (15, 25, 60))
    out["art/ui/Env2SelectBack"] = gradient(256, 128, (70, 40, 120), (20, 10, 50))
    out.update(area_highlights())
    for boss in range(1, 8):
        clear = panel(64, 32, hue(boss, 7))
        clear.shade(WHITE, circle(16, 16, 6))
        out["art/ui/Boss%dClear" % boss] = clear
    out.update(road_pictures())
    out.update(boss_pictures())
    out.update(boss_hud_pictures())
    out.update(title_pictures())
    out.update(map_pictures())
    out.update(prompt_pictures())
    out.update(counter_pictures())
    out.update(hud_pictures())
    return out


def boss_hud_pictures():
    """The boss HUDs' pictures: the robot whole and each of its limbs alone on a canvas of the same
    size (the HUD lays them over each other, a limb showing as it powers down), and the yeti's
    face in its four moods."""
    out = {}
    size = 64
    grey, dark = (150, 156, 168, 255), (60, 64, 72, 255)
    base = Canvas(size, size)
    base.shade(dark, box(23, 27, 41, 47))         # torso
    base.shade(grey, box(27, 15, 37, 25))         # head
    base.shade((230, 60, 50, 255), box(29, 19, 35, 21))
    base.shade(dark, box(33, 47, 39, 61))         # the left leg, no limb of the fight
    out["art/ui/BossVelbotBaseUI"] = base
    limbs = {"BossVelbotRtArm": box(5, 29, 23, 35), "BossVelbotLtArm": box(41, 29, 59, 35),
             "BossVelbotRtLeg": box(25, 47, 31, 61)}
    for name, shape in limbs.items():
        limb = Canvas(size, size)
        limb.shade((255, 200, 60, 255), shape)
        out["art/ui/" + name] = limb
    moods = ((235, 240, 250), (170, 210, 250), (120, 160, 240), (90, 100, 220))
    for k, fur in enumerate(moods):
        yeti = Canvas(size, size)
        yeti.shade(fur + (255,), circle(32, 33, 25))
        for eye in (23, 41):
            yeti.shade((30, 30, 40, 255), circle(eye, 28 + k, 3.5))
        # the mouth turns from a smile to a frown with each stage
        bend = 5 - 4 * k
        yeti.shade((30, 30, 40, 255), lambda x, y: 20 < x < 44 and abs(y - (44 + bend * (1 - ((x - 32) / 12) ** 2))) < 1.8)
        out["art/ui/BossYetiState%d" % (k + 1)] = yeti
    return out



def road_pictures():
    """The environment map's marks, the level lists' pictures, the handheld unlock, race list and
    game-over pictures."""
    out = {}
    circle_mark = Canvas(32, 32)
    circle_mark.shade(INK, ring(16, 16, 10, 15))
    circle_mark.shade((250, 210, 60, 255), ring(16, 16, 11.5, 13.5))
    out["art/ui/SSCircle"] = circle_mark
    out["art/ui/SSVelbin"] = figure(32, (120, 200, 250))
    dot = Canvas(8, 8)
    dot.shade((255, 255, 255, 255), circle(4, 4, 3.5))
    out["art/ui/SSDot"] = dot
    out["art/ui/SSArrow"] = arrow(32, "Down", (250, 210, 60))
    maps = (("Grass", (120, 190, 250), (70, 160, 60)), ("Cavern", (60, 50, 60), (110, 90, 70)),
            ("Ice", (170, 210, 240), (230, 240, 250)), ("Abovewater", (110, 180, 240), (40, 110, 200)),
            ("Underwater", (20, 70, 140), (200, 180, 120)), ("Whale", (40, 90, 160), (80, 90, 110)),
            ("Lava", (90, 30, 20), (230, 90, 20)), ("City", (240, 160, 110), (70, 70, 90)),
            ("Moonbase", (10, 10, 30), (170, 170, 180)), ("Blackhole", (60, 20, 90), (150, 60, 200)),
            ("SpinningTower", (150, 190, 240), (120, 100, 90)))
    for i, (name, sky, ground) in enumerate(maps):
        picture = scene(256, 256, sky, ground, i)
        outer, inner = rounded(256, 256, 40), rounded(256, 256, 36, 4)
        picture.shade(WHITE, lambda x, y: outer(x, y) and not inner(x, y))
        out["art/ui/StageSelect" + name] = picture
    swap = gradient(256, 256, (60, 40, 110), (20, 10, 50))
    # The prince in a lower corner and a handheld in an upper one: the screen's words go in the middle.
    prince = figure(80, (250, 200, 60))
    for k, p in enumerate(prince.px):
        if p[3]:
            swap.put(168 + k % 80, 172 + k // 80, tuple(p))
    handheld = shape_icon(80, "Handheld", (150, 150, 160))
    for k, p in enumerate(handheld.px):
        if p[3]:
            swap.put(16 + k % 80, 16 + k // 80, tuple(p))
    out["art/ui/WiiSwapPrince"] = swap
    out["art/ui/MultiplayerSelectionScreen"] = panel(256, 256, (40, 60, 120), 210)
    defeated = figure(128, (250, 200, 60))
    defeated.shade(INK, box(27, 20, 59, 24))
    out["art/PrinceDefeated"] = defeated
    out["art/PrinceDefeatedBG"] = gradient(128, 128, (30, 20, 40), (90, 30, 30))
    for n, offset in ((1, 0), (2, 4)):
        lines = Canvas(128, 128)
        for y in range(offset, 128, 8):
            lines.shade((255, 255, 255, 70), box(0, y, 128, y + 1))
        out["art/PrinceDefeatedLines%d" % n] = lines
    return out


def mordle(size, weakness):
    """The vampire's face, paler and more worn at each of his four stages."""
    c = Canvas(size, size)
    s = size
    cape = (80 - 10 * weakness, 30, 95 - 10 * weakness)
    c.shade(cape + (255,), triangle((s * 0.08, s * 0.95), (s * 0.5, s * 0.3), (s * 0.92, s * 0.95)))
    skin = (235 - 20 * weakness, 225 - 25 * weakness, 200 - 25 * weakness, 255)
    c.shade(skin, rounded(s, s, s * 0.12, s * 0.22))
    c.shade((35, 25, 45, 255), box(s * 0.22, s * 0.2, s * 0.78, s * 0.32))
    for sx in (-1, 1):
        c.shade(skin, triangle((s / 2 + sx * s * 0.2, s * 0.22), (s / 2 + sx * s * 0.34, s * 0.22),
                               (s / 2 + sx * s * 0.3, s * 0.06)))
        eye = s * (0.08 - 0.012 * weakness)
        c.shade((220, 40, 40, 255), circle(s / 2 + sx * s * 0.14, s * 0.45, eye))
    c.shade(INK, box(s * 0.36, s * 0.62, s * 0.64, s * 0.66))
    for sx in (-1, 1):
        c.shade(WHITE, triangle((s / 2 + sx * s * 0.1, s * 0.65), (s / 2 + sx * s * 0.05, s * 0.65),
                                (s / 2 + sx * s * 0.075, s * 0.72)))
    return c


def bat_net(size):
    c = Canvas(size, size)
    s = size
    c.shade((35, 25, 45, 255), circle(s / 2, s / 2, s * 0.12))
    for sx in (-1, 1):
        c.shade((80, 30, 95, 255), triangle((s / 2, s * 0.45), (s / 2 + sx * s * 0.42, s * 0.35),
                                            (s / 2 + sx * s * 0.3, s * 0.62)))
    c.shade((240, 240, 240, 255), ring(s / 2, s / 2, s * 0.4, s * 0.46))
    for k in range(1, 4):
        c.shade((240, 240, 240, 160), box(s * (0.1 + 0.2 * k) - 1, s * 0.1, s * (0.1 + 0.2 * k) + 1, s * 0.9))
        c.shade((240, 240, 240, 160), box(s * 0.1, s * (0.1 + 0.2 * k) - 1, s * 0.9, s * (0.1 + 0.2 * k) + 1))
    return c


def ape_and_plane(w, h):
    """The ape's panel: the ape's head beside a biplane."""
    c = panel(w, h, (240, 160, 110), 220)
    fur = (110, 70, 40, 255)
    c.shade(fur, circle(h * 0.55, h * 0.5, h * 0.38))
    c.shade((215, 170, 130, 255), circle(h * 0.55, h * 0.6, h * 0.22))
    for sx in (-1, 1):
        c.shade(INK, circle(h * 0.55 + sx * h * 0.12, h * 0.4, h * 0.05))
    c.shade(INK, box(h * 0.45, h * 0.68, h * 0.65, h * 0.72))
    x0 = h * 1.2
    c.shade((220, 40, 40, 255), box(x0, h * 0.45, x0 + h * 0.9, h * 0.58))
    c.shade((245, 205, 40, 255), box(x0 + h * 0.3, h * 0.25, x0 + h * 0.45, h * 0.8))
    c.shade((245, 205, 40, 255), box(x0 + h * 0.05, h * 0.38, x0 + h * 0.12, h * 0.64))
    return c


def boss_pictures():
    """The boss panels of the tower's HUD and the vampire's two tutorials."""
    out = {}
    for stage in range(4):
        out["art/ui/BossVampireState%d" % (stage + 1)] = mordle(64, stage)
    out["art/ui/BossVampireBatNet"] = bat_net(64)
    out["art/ui/DoriRiveZA"] = ape_and_plane(128, 64)
    # The planes' counter and the target are sources of one colour (.tex.json) beside these.
    gull = Canvas(32, 32)
    gull.shade((240, 240, 240, 255), triangle((2, 12), (16, 18), (10, 22)))
    gull.shade((240, 240, 240, 255), triangle((30, 12), (16, 18), (22, 22)))
    gull.shade((245, 205, 40, 255), box(15, 18, 17, 22))
    out["art/ui/CounterSeagull"] = gull
    net = panel(128, 128, (40, 30, 70), 220)
    for k, p in enumerate(bat_net(128).px):
        if p[3]:
            net.put(k % 128, k // 128, tuple(p))
    out["art/ui/TutNetBat"] = net
    hammer = panel(128, 128, (40, 30, 70), 220)
    for k, p in enumerate(mordle(64, 0).px):
        if p[3]:
            hammer.put(56 + k % 64, 16 + k // 64, tuple(p))
    hammer.shade((140, 100, 60, 255), box(20, 60, 30, 112))
    hammer.shade((120, 130, 145, 255), box(8, 44, 42, 64))
    out["art/ui/TutVampireHammer"] = hammer
    return out


# ---- Words drawn into pictures ----------------------------------------------------------------
# Letters come from the console's ROM font (platform/os/os_font_glyphs.cpp, our own 5 x 11
# drawing): each lit cell is a round pen mark joined to its lit neighbours, so the blocky font
# becomes a stroke font at any size.

def rom_glyphs():
    """The ROM font's glyphs by character code: 11 rows of 5 bits, bit 4 the leftmost column."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "os", "os_font_glyphs.cpp")
    glyphs = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*\{([^}]*)\}, // 0x([0-9a-f]+)", line)
            if m:
                glyphs[int(m.group(2), 16)] = [int(v, 16) for v in m.group(1).split(",")]
    return glyphs


GLYPHS = rom_glyphs()
GLYPH_ADVANCE = 6  # cells: five of the glyph and one between letters


def text_strokes(text, x, y, cell):
    """The pen's segments of `text` with its top left at (x, y), `cell` pixels a glyph cell."""
    segments = []
    for i, ch in enumerate(text):
        rows = GLYPHS.get(ord(ch), GLYPHS[ord("?")])
        lit = {(c, r) for r in range(11) for c in range(5) if rows[r] >> (4 - c) & 1}
        ox = x + i * GLYPH_ADVANCE * cell
        for c, r in lit:
            p = (ox + (c + 0.5) * cell, y + (r + 0.5) * cell)
            segments.append((p, p))
            for dc, dr in ((1, 0), (0, 1), (1, 1), (-1, 1)):
                if (c + dc, r + dr) not in lit:
                    continue
                # a diagonal only where the corner is open: two straight joins already close it
                if dc and dr and ((c + dc, r) in lit or (c, r + dr) in lit):
                    continue
                segments.append((p, (ox + (c + dc + 0.5) * cell, y + (r + dr + 0.5) * cell)))
    return segments


def text_width(text, cell):
    return (len(text) * GLYPH_ADVANCE - 1) * cell


def stroke(canvas, segments, width, rgba):
    """Draws the segments with a round pen `width` pixels wide, edges smoothed over a pixel."""
    cover = {}
    half = width / 2.0
    for (ax, ay), (bx, by) in segments:
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        for py in range(max(0, int(min(ay, by) - half - 1)), min(canvas.height, int(max(ay, by) + half + 2))):
            for px in range(max(0, int(min(ax, bx) - half - 1)), min(canvas.width, int(max(ax, bx) + half + 2))):
                cx, cy = px + 0.5, py + 0.5
                t = 0.0 if length2 == 0 else min(1.0, max(0.0, ((cx - ax) * dx + (cy - ay) * dy) / length2))
                d = math.hypot(cx - ax - t * dx, cy - ay - t * dy)
                c = min(1.0, max(0.0, half - d + 0.5))
                if c > cover.get((px, py), 0.0):
                    cover[(px, py)] = c
    for (px, py), c in cover.items():
        colour = rgba(px, py) if callable(rgba) else rgba
        canvas.put(px, py, colour, c)


def words(canvas, text, cx, top, cell, colour, outline=INK, weight=1.25):
    """Draws `text` centred on x = cx, its glyph cells `cell` pixels, over an outline."""
    segments = text_strokes(text, cx - text_width(text, cell) / 2.0, top, cell)
    if outline:
        stroke(canvas, segments, cell * (weight + 1.2), outline)
    stroke(canvas, segments, cell * weight, colour)


def paste(canvas, picture, left, top):
    for k, p in enumerate(picture.px):
        if p[3]:
            canvas.put(left + k % picture.width, top + k // picture.width, tuple(p[:3]) + (255,), p[3] / 255.0)


def title_pictures():
    """The game's title as the main menu shows it, one picture for each language's name (the name
    is the same in every language): the word over the five shapes of the game."""
    logo = Canvas(512, 128)
    gold = lambda x, y: (255, round(236 - 70 * y / 90.0), round(110 - 80 * y / 90.0), 255)
    segments = text_strokes("VELBIN", 256 - text_width("VELBIN", 12) / 2.0, -12, 12)
    stroke(logo, [((ax + 3, ay + 4), (bx + 3, by + 4)) for (ax, ay), (bx, by) in segments], 12 * 2.6,
           (20, 24, 40, 150))
    stroke(logo, segments, 12 * 2.6, INK)
    stroke(logo, segments, 12 * 1.5, gold)
    stroke(logo, [((ax - 2, ay - 3), (bx - 2, by - 3)) for (ax, ay), (bx, by) in segments], 12 * 0.35,
           (255, 255, 235, 200))
    for k, kind in enumerate(("Star", "Triangle", "Square", "Circle", "Heart")):
        paste(logo, shape_mark(24, kind, SHAPE_COLOURS[kind]), 256 - 80 + k * 34, 100)
    out = {"art/ui/TitleScreenTitle": logo}
    for language in ("English", "Chinese", "French", "German", "Italian", "Japanese", "Korean", "Portuguese",
                     "Spanish"):
        out["art/ui/TitleScreenTitle" + language] = logo
    return out


SHAPE_COLOURS = {"Star": (250, 210, 60), "Triangle": (90, 200, 90), "Square": (80, 140, 240),
                 "Circle": (240, 90, 80), "Heart": (230, 110, 200)}


def heart(cx, cy, r):
    def inside(x, y):
        u, v = (x - cx) / r, -(y - cy) / r + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def shape_mark(size, kind, colour):
    """One of the game's five shapes, outlined."""
    c = Canvas(size, size)
    s = size
    fill = colour + (255,)
    if kind == "Star":
        mark = star(s)
        for i, p in enumerate(mark.px):
            if p[3]:
                c.put(i % s, i // s, INK, p[3] / 255.0)
        inner = star(s - 6)
        for i, p in enumerate(inner.px):
            if p[3]:
                c.put(3 + i % (s - 6), 3 + i // (s - 6), fill, p[3] / 255.0)
    elif kind == "Triangle":
        c.shade(INK, triangle((s / 2, 0.5), (s - 0.5, s - 1.5), (0.5, s - 1.5)))
        c.shade(fill, triangle((s / 2, 4), (s - 4, s - 3.5), (4, s - 3.5)))
    elif kind == "Square":
        c.shade(INK, box(1, 1, s - 1, s - 1))
        c.shade(fill, box(3.5, 3.5, s - 3.5, s - 3.5))
    elif kind == "Circle":
        c.shade(INK, circle(s / 2, s / 2, s / 2 - 0.5))
        c.shade(fill, circle(s / 2, s / 2, s / 2 - 3))
    else:
        c.shade(INK, heart(s / 2, s / 2, s * 0.44))
        c.shade(fill, heart(s / 2, s / 2 + 0.5, s * 0.34))
    return c


# The map's areas: each page's picture paints the land of every area under its pointer region
# and writes its name by its path marker, so the player sees what each place is before choosing.
# Points are the screen's (640 x 480): the names stand under the path's markers, but for the
# meadows', whose marker sits by the back button; the pictures are 512 x 512, stretched over the
# screen.
MAP_AREAS = (  # page, name, land colour, name's point, polygon, highlight: picture, top left, size
    (0, "Meadows", (90, 170, 70), (240, 400),
     (65, 392, 65, 350, 268, 350, 317, 391, 287, 450, 204, 471, 163, 438, 163, 394),
     ("EnvSelectGrassOverlay", (59, 245), (256, 256))),
    (0, "Caverns", (110, 90, 80), (108, 233), (43, 318, 39, 210, 68, 117, 160, 195, 189, 264, 167, 309),
     ("EnvSelectCavernOverlay", (0, 103), (256, 256))),
    (0, "Ice Peaks", (215, 230, 245), (207, 114), (79, 123, 176, 48, 331, 116, 325, 137, 228, 179, 165, 177),
     ("EnvSelectIceOverlay", (77, 0), (256, 256))),
    (0, "Harbour", (70, 140, 210), (411, 90), (358, 116, 357, 64, 427, 30, 479, 104, 432, 141),
     ("EnvSelectAbovewaterOverlay", (341, 16), (256, 128))),
    (0, "Reef", (40, 110, 170), (505, 152), (453, 160, 498, 129, 566, 164, 505, 204),
     ("EnvSelectUnderwaterOverlay", (441, 90), (128, 128))),
    (0, "Whale", (90, 110, 140), (387, 200), (351, 220, 343, 179, 393, 162, 464, 225, 393, 235),
     ("EnvSelectWhaleOverlay", (334, 136), (256, 128))),
    (0, "Volcano", (200, 80, 40), (545, 260), (432, 244, 538, 230, 586, 239, 599, 322),
     ("EnvSelectLavaOverlay", (351, 212), (256, 128))),
    (0, "City", (150, 140, 160), (533, 368), (457, 286, 518, 286, 596, 368, 576, 435, 480, 419),
     ("EnvSelectCityOverlay", (359, 224), (256, 256))),
    (0, "To Space", (40, 40, 90), (333, 305), (270, 238, 398, 238, 398, 366, 270, 366),
     ("EnvSelectSpace", (270, 238), (128, 128))),
    (1, "To the Planet", (90, 170, 110), (412, 119), (377, 88, 441, 88, 441, 152, 377, 152),
     ("Env2SelectPlanetVelm", (377, 88), (64, 64))),
    (1, "Moon Base", (170, 170, 185), (467, 271), (416, 175, 626, 175, 626, 386, 416, 386),
     ("Env2SelectMoonbase", (384, 130), (256, 256))),
    # drawn stretched over the whole screen
    (1, "Vortex", (120, 60, 170), (174, 357), (71, 209, 315, 209, 315, 442, 71, 442),
     ("Env2SelectVortex", (0, 0), (512, 512), (640, 480))),
    (1, "Spinning Tower", (160, 130, 100), (146, 175), (71, 47, 203, 47, 203, 209, 71, 209),
     ("Env2SelectSpinningTower", (0, 0), (256, 256))),
)


def area_shape(points):
    """An area's land: its pointer region, but a region that is a box (the space page's bodies and
    the links between the pages) is the round body inside it."""
    xs, ys = points[0::2], points[1::2]
    if len(points) == 8 and len(set(xs)) == 2 and len(set(ys)) == 2:
        cx, cy = (min(xs) + max(xs)) / 2.0, (min(ys) + max(ys)) / 2.0
        rx, ry = (max(xs) - min(xs)) / 2.0, (max(ys) - min(ys)) / 2.0
        return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    return polygon(points)


def polygon(points):
    pts = [(points[i], points[i + 1]) for i in range(0, len(points), 2)]

    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def shade_within(canvas, rgba, inside, left, top, right, bottom):
    """As Canvas.shade, only over the pixels of the box."""
    for y in range(max(0, int(top)), min(canvas.height, int(bottom) + 1)):
        for x in range(max(0, int(left)), min(canvas.width, int(right) + 1)):
            hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
            canvas.put(x, y, rgba, hits / 16.0)


def map_page(page, sky, sea):
    size = 512
    sx, sy = size / 640.0, size / 480.0
    c = gradient(size, size, sky, sea)
    for k in range(0, size, 32):  # a faint grid of latitude lines
        for x in range(size):
            c.put(x, k, (255, 255, 255, 255), 0.06)
    seed = 7
    for _ in range(90 if page == 1 else 0):  # the space page's stars, the same every time
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        x, y = seed % size, (seed // size) % size
        c.put(x, y, (255, 255, 230, 255), 0.5 + (seed % 5) / 10.0)
    for area_page, name, land, point, poly, _ in MAP_AREAS:
        if area_page != page:
            continue
        scaled = [v * (sx if i % 2 == 0 else sy) for i, v in enumerate(poly)]
        xs, ys = scaled[0::2], scaled[1::2]
        shade_within(c, tuple(min(255, v + 50) for v in land) + (255,), area_shape(scaled), min(xs) - 3, min(ys) - 3,
                     max(xs) + 3, max(ys) + 3)
        inset = [(v - m) * 0.92 + m for v, m in zip(scaled, [sum(xs) / len(xs), sum(ys) / len(ys)] * (len(xs)))]
        shade_within(c, land + (255,), area_shape(inset), min(xs), min(ys), max(xs), max(ys))
        # the name under its point (the path marker and the player's icon sit on the path's point)
        px, py = point[0] * sx, point[1] * sy
        words(c, name, px, py + 14, 1.5, (255, 250, 225, 255), outline=(25, 20, 40, 255), weight=1.2)
    return c


def area_highlights():
    """Each area's highlight: its land alone, light on clear, at the place and size the map
    draws it. The map dims it over an area no player may enter yet and lights it under the
    pointer."""
    out = {}
    for _, _, land, _, poly, highlight in MAP_AREAS:
        name, (left, top), (w, h) = highlight[:3]
        drawn = highlight[3] if len(highlight) > 3 else (w, h)
        sx, sy = w / drawn[0], h / drawn[1]
        scaled = [(v - (left if i % 2 == 0 else top)) * (sx if i % 2 == 0 else sy) for i, v in enumerate(poly)]
        xs, ys = scaled[0::2], scaled[1::2]
        c = Canvas(w, h)
        tint = tuple(round(255 - (255 - v) * 0.35) for v in land)
        shade_within(c, tint + (200,), area_shape(scaled), min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1)
        out["art/ui/" + name] = c
    return out


def map_pictures():
    return {"art/ui/EnvSelectBack": map_page(0, (40, 90, 160), (20, 50, 110)),
            "art/ui/Env2SelectBack": map_page(1, (30, 15, 60), (5, 5, 20))}


# ---- The tower's prompts -------------------------------------------------------------------------
# Each prompt is a panel with a picture of what to do at its left; the words are the sprite's
# caption from the string table, drawn over the panel's right part.

def prompt_panel():
    c = Canvas(512, 128)
    c.shade((255, 240, 190, 255), rounded(512, 128, 24))
    c.shade((40, 36, 70, 235), rounded(512, 128, 22, 4))
    c.shade((255, 255, 255, 30), box(132, 14, 134, 114))
    return c


def remote(c, x, y, s, lit):
    """A remote seen from the front at (x, y), `s` its scale, `lit` the button pressed ("A", "B"
    or "down")."""
    w, h = 22 * s, 84 * s
    outer, inner = rounded(w, h, 8 * s), rounded(w, h, 7 * s, 1.5 * s)
    shade_within(c, INK, lambda u, v: outer(u - x, v - y), x - 1, y - 1, x + w + 1, y + h + 1)
    shade_within(c, (235, 235, 240, 255), lambda u, v: inner(u - x, v - y), x - 1, y - 1, x + w + 1, y + h + 1)
    grey, gold = (90, 90, 100, 255), (250, 200, 60, 255)
    c.shade(grey, box(x + 8 * s, y + 8 * s, x + 14 * s, y + 26 * s))
    c.shade(grey, box(x + 2 * s, y + 14 * s, x + 20 * s, y + 20 * s))
    if lit == "down":
        c.shade(gold, box(x + 8 * s, y + 20 * s, x + 14 * s, y + 26 * s))
    c.shade(gold if lit == "A" else (70, 120, 220, 255), circle(x + 11 * s, y + 38 * s, 5 * s))


def curved_arrow(c, cx, cy, r, start, end, colour):
    """An arc from angle `start` to `end` (radians, y down) with a head at its end."""
    steps = 24
    pts = [(cx + r * math.cos(start + (end - start) * k / steps), cy + r * 0.45 * math.sin(start + (end - start) * k / steps))
           for k in range(steps + 1)]
    stroke(c, list(zip(pts, pts[1:])), 5, colour)
    (ax, ay), (bx, by) = pts[-2], pts[-1]
    d = math.hypot(bx - ax, by - ay) or 1
    ux, uy = (bx - ax) / d, (by - ay) / d
    c.shade(colour, triangle((bx + ux * 9, by + uy * 9), (bx - uy * 7, by + ux * 7), (bx + uy * 7, by - ux * 7)))


def platform_disc(c, cx, cy, w, slots):
    c.shade((120, 80, 45, 255), lambda x, y: ((x - cx) / w) ** 2 + ((y - cy - 6) / (w * 0.35)) ** 2 <= 1)
    c.shade((90, 170, 70, 255), lambda x, y: ((x - cx) / w) ** 2 + ((y - cy) / (w * 0.35)) ** 2 <= 1)
    for k, (kind, dx) in enumerate(slots):
        mark = shape_mark(18, kind, SHAPE_COLOURS[kind])
        paste(c, mark, int(cx + dx - 9), int(cy - 9))


def stack(c, cx, bottom, kind, count):
    for k in range(count):
        paste(c, shape_mark(22, kind, SHAPE_COLOURS[kind]), int(cx - 11), int(bottom - 22 * (k + 1)))


def prompt_icon(kind):
    """The picture at a prompt's left, 128 x 128."""
    c = Canvas(128, 128)
    white = (255, 255, 255, 255)
    if kind == "Turn":
        platform_disc(c, 76, 92, 44, (("Triangle", -22), ("Square", 22)))
        stack(c, 76, 62, "Triangle", 2)
        curved_arrow(c, 76, 92, 52, 0.3, 2.6, (250, 200, 60, 255))
        remote(c, 6, 16, 0.9, "B")
        c.shade((220, 80, 70, 255), circle(16, 106, 9))
        words(c, "B", 16, 100, 1.1, white, outline=None, weight=1.4)
    elif kind == "Match":
        platform_disc(c, 64, 96, 50, (("Circle", -26), ("Star", 26)))
        stack(c, 90, 70, "Star", 3)
        check = check_mark(28, (60, 200, 80))
        paste(c, check, 98, 6)
        stroke(c, [((20, 30), (40, 50)), ((40, 30), (20, 50))], 5, (230, 70, 60, 255))
        stack(c, 38, 70, "Star", 1)
    elif kind == "Goal":
        platform_disc(c, 64, 100, 56, ())
        for k, name in enumerate(("Star", "Triangle", "Square", "Circle", "Heart")):
            paste(c, shape_mark(20, name, SHAPE_COLOURS[name]), 12 + k * 22, 80)
        stroke(c, [((64, 12), (64, 64))], 4, INK)
        c.shade((240, 80, 70, 255), triangle((66, 12), (100, 24), (66, 36)))
    elif kind == "Drop":
        remote(c, 8, 16, 0.9, "down")
        stack(c, 84, 86, "Heart", 2)
        for k in range(3):
            stroke(c, [((60 + k * 12, 20), (60 + k * 12, 36))], 3, (255, 255, 255, 160))
        c.shade((250, 200, 60, 255), triangle((70, 94), (98, 94), (84, 118)))
    elif kind == "Net":
        n = Canvas(72, 72)
        n.shade((240, 240, 240, 255), ring(36, 36, 28, 33))
        for k in range(1, 6):
            n.shade((240, 240, 240, 170), box(8 + k * 9.5, 8, 9.5 + k * 9.5, 64))
            n.shade((240, 240, 240, 170), box(8, 8 + k * 9.5, 64, 9.5 + k * 9.5))
        paste(c, n, 40, 20)
        paste(c, shape_mark(26, "Circle", SHAPE_COLOURS["Circle"]), 62, 44)
        curved_arrow(c, 64, 100, 46, 2.8, 0.4, (250, 200, 60, 255))
    elif kind == "Throw":
        stack(c, 96, 116, "Square", 2)
        paste(c, figure(40, (230, 120, 200)), 76, 40)
        stroke(c, [((14, 100), (30, 70)), ((30, 70), (52, 52)), ((52, 52), (70, 46))], 3, (255, 255, 255, 150))
        c.shade((140, 100, 60, 255), box(8, 90, 14, 118))
        c.shade((150, 160, 175, 255), box(0, 84, 24, 96))
        c.shade((250, 200, 60, 255), triangle((66, 40), (80, 48), (66, 54)))
    elif kind == "Race":
        for k, colour in enumerate(((230, 90, 80), (80, 140, 240))):
            x = 24 + k * 56
            for level in range(3):
                c.shade((120, 80, 45, 255), box(x, 30 + level * 30, x + 40, 40 + level * 30))
                c.shade(colour + (255,), box(x, 26 + level * 30, x + 40, 32 + level * 30))
        paste(c, shape_mark(28, "Star", SHAPE_COLOURS["Star"]), 50, 0)
    elif kind == "Attack":
        burst_mark = burst(96, (250, 170, 60))
        paste(c, burst_mark, 16, 16)
        c.shade((70, 120, 220, 255), circle(64, 64, 22))
        words(c, "A", 64, 53, 1.8, white, outline=None, weight=1.5)
    elif kind == "Go":
        paste(c, burst(112, (250, 210, 60)), 8, 8)
        words(c, "GO", 64, 44, 2.6, white, outline=INK, weight=1.5)
    elif kind == "Sky":
        for k in range(3):
            r = 18 + k * 16
            c.shade((250, 200, 60, 90 + 50 * k), ring(64, 64, r - 3, r))
        paste(c, figure(44, (120, 200, 250)), 42, 40)
        for k, name in enumerate(("Star", "Heart", "Circle")):
            paste(c, shape_mark(18, name, SHAPE_COLOURS[name]), 8 + k * 40, 100)
    elif kind == "Players":
        paste(c, figure(64, (230, 90, 80)), 4, 40)
        paste(c, figure(64, (80, 140, 240)), 60, 40)
        platform_disc(c, 64, 108, 56, ())
    return c


PROMPT_ICONS = ("Turn", "Match", "Goal", "Drop", "Net", "Throw", "Race", "Attack", "Go", "Sky", "Players")


def prompt_pictures():
    out = {"art/ui/PromptPanel": prompt_panel()}
    for kind in PROMPT_ICONS:
        out["art/ui/Prompt" + kind] = prompt_icon(kind)
    return out


def counter_pictures():
    """The tower HUD's counters of the kinds of flock a level may hold."""
    out = {}
    meteor = Canvas(32, 32)
    for k in range(3):
        stroke(meteor, [((4 + k * 4, 26 - k * 2), (14 + k * 4, 16 - k * 2))], 2, (255, 190, 90, 160))
    meteor.shade((150, 120, 100, 255), circle(20, 12, 8))
    meteor.shade((110, 90, 80, 255), circle(22, 10, 2.5))
    out["art/ui/CounterMeteor"] = meteor
    ray = Canvas(32, 32)
    ray.shade((90, 110, 170, 255), lambda x, y: abs(x - 16) / 14 + abs(y - 13) / 9 <= 1)
    stroke(ray, [((16, 20), (16, 31))], 2, (90, 110, 170, 255))
    ray.shade(WHITE, circle(12, 11, 1.5))
    ray.shade(WHITE, circle(20, 11, 1.5))
    out["art/ui/CounterRay"] = ray
    bat = Canvas(32, 32)
    for sx in (-1, 1):
        bat.shade((80, 30, 95, 255), triangle((16, 14), (16 + sx * 15, 8), (16 + sx * 11, 22)))
    bat.shade((35, 25, 45, 255), circle(16, 16, 5))
    bat.shade((240, 60, 60, 255), circle(14, 15, 1))
    bat.shade((240, 60, 60, 255), circle(18, 15, 1))
    out["art/ui/CounterBat"] = bat
    out["art/ui/CounterBFly"] = shape_icon(32, "Butterfly", (220, 120, 220))
    return out


def save_banner_pictures():
    """The save banner, 192 x 64, and its icon, 48 x 48: the prince on a sky with the tower."""
    out = {}
    strip = gradient(192, 64, (120, 190, 250), (40, 90, 170))
    for k in range(5):
        strip.shade((120, 100, 90, 255), box(136 + k * 2, 56 - k * 10, 168 - k * 2, 64 - k * 10))
        strip.shade(INK, box(136 + k * 2, 55 - k * 10, 168 - k * 2, 56 - k * 10))
    prince = figure(56, (250, 200, 60))
    for k, p in enumerate(prince.px):
        if p[3]:
            strip.put(12 + k % 56, 6 + k // 56, tuple(p))
    for k in range(4):
        strip.shade(WHITE, circle(84 + k * 12, 32, 4))
    out["banner"] = strip
    icon = panel(48, 48, (120, 190, 250))
    small = figure(40, (250, 200, 60))
    for k, p in enumerate(small.px):
        if p[3]:
            icon.put(4 + k % 40, 6 + k // 40, tuple(p))
    out["icon"] = icon
    return out


# ---- The in-level HUD's pictures ----------------------------------------------------------------
# Each at the size its layout draws it (or, where the HUD draws a picture at its own size, at a
# size that sits with the words beside it).

GLASS_WALL = (205, 215, 230, 235)
TUBE_METAL, TUBE_METAL_DARK = (170, 160, 145, 255), (110, 100, 90, 255)


def tube_body(interior, shine=True):
    """A 32-wide slice of the lose meter's glass tube. The meter stretches it to any height, so it
    changes only across."""
    c = Canvas(32, 32)
    for x in range(32):
        # the tube is round: its inside darker toward the walls
        u = abs((x + 0.5) / 32 * 2 - 1)
        shade = 1.0 - 0.35 * u * u
        colour = tuple(round(v * shade) for v in interior[:3]) + (interior[3],)
        for y in range(32):
            c.put(x, y, colour)
    c.shade(GLASS_WALL, box(0, 0, 3, 32))
    c.shade(GLASS_WALL, box(29, 0, 32, 32))
    if shine:
        c.shade((255, 255, 255, 70), box(7, 0, 9, 32))
    return c


def tube_net():
    """The netted shapes' stretch of the tube: the full tube's green under a yellow mesh, one
    32 x 32 tile that repeats downward."""
    c = tube_body((70, 170, 80, 255))

    def mesh(x, y):
        return 3 <= x <= 29 and (abs((x + y) % 16 - 8) > 6.8 or abs((x - y) % 16 - 8) > 6.8)
    c.shade((245, 205, 40, 255), mesh)
    return c


def tube_top():
    """The tube's mouth: a funnel over a metal collar, the glass walls leaving its foot where the
    32-wide body begins (x 16..48)."""
    c = Canvas(64, 64)
    c.shade(TUBE_METAL_DARK, triangle((6, 10), (58, 10), (32, 52)))
    c.shade((60, 56, 70, 255), triangle((12, 12), (52, 12), (32, 44)))
    c.shade(INK, rounded(64, 12, 5, 0.5))
    c.shade(TUBE_METAL, lambda x, y: rounded(64, 12, 4, 2)(x, y) and y < 11)
    c.shade((255, 255, 255, 90), box(6, 3, 58, 4))
    # the glass below the collar, as the body draws it
    body = tube_body((40, 40, 60, 160))
    for y in range(44, 64):
        for x in range(32):
            c.put(16 + x, y, tuple(body.px[(y % 32) * 32 + x]))
    c.shade(INK, box(10, 36, 54, 46))
    c.shade(TUBE_METAL, box(11, 37, 53, 45))
    c.shade((255, 255, 255, 90), box(12, 38, 52, 39))
    return c


def tube_bottom():
    """The tube's foot: its top 25 rows lie over the body's end, so they hold only the walls; then
    a metal collar and a stand."""
    c = Canvas(64, 64)
    c.shade(GLASS_WALL, box(16, 0, 19, 26))
    c.shade(GLASS_WALL, box(45, 0, 48, 26))
    c.shade(INK, box(10, 22, 54, 34))
    c.shade(TUBE_METAL, box(11, 23, 53, 33))
    c.shade((255, 255, 255, 90), box(12, 24, 52, 25))
    c.shade(INK, box(26, 34, 38, 50))
    c.shade(TUBE_METAL_DARK, box(28, 34, 36, 50))
    c.shade(INK, lambda x, y: rounded(56, 12, 5)(x - 4, y - 48))
    c.shade(TUBE_METAL, lambda x, y: rounded(53, 9, 4)(x - 5.5, y - 49.5))
    c.shade((255, 255, 255, 90), box(9, 51, 55, 52))
    return c


def stopwatch(size):
    """The guru timer's face: a stopwatch, light so that the timer's red tint shows on it."""
    c = Canvas(size, size)
    s = size
    c.shade(INK, box(s * 0.4, 0, s * 0.6, s * 0.2))
    c.shade((230, 235, 245, 255), box(s * 0.44, s * 0.03, s * 0.56, s * 0.2))
    c.shade(INK, circle(s / 2, s * 0.58, s * 0.42))
    c.shade((120, 200, 250, 255), circle(s / 2, s * 0.58, s * 0.37))
    c.shade((250, 252, 255, 255), circle(s / 2, s * 0.58, s * 0.29))
    for k in range(12):
        a = k * math.pi / 6
        ax, ay = s / 2 + math.cos(a) * s * 0.25, s * 0.58 + math.sin(a) * s * 0.25
        c.shade(INK, circle(ax, ay, s * (0.03 if k % 3 else 0.045)))
    stroke(c, [((s / 2, s * 0.58), (s / 2, s * 0.36)), ((s / 2, s * 0.58), (s * 0.66, s * 0.66))], s * 0.07, INK)
    return c


def creature(size, colour, bonk=False):
    """One of the tower's creatures, round with two eyes; `bonk` adds a bump and a star of the hit."""
    c = Canvas(size, size)
    s = size
    c.shade(INK, circle(s / 2, s * 0.58, s * 0.38))
    c.shade(colour + (255,), circle(s / 2, s * 0.58, s * 0.33))
    for sx in (-1, 1):
        c.shade(INK, triangle((s / 2 + sx * s * 0.12, s * 0.3), (s / 2 + sx * s * 0.34, s * 0.08),
                              (s / 2 + sx * s * 0.32, s * 0.36)))
        c.shade(colour + (255,), triangle((s / 2 + sx * s * 0.16, s * 0.32), (s / 2 + sx * s * 0.31, s * 0.15),
                                          (s / 2 + sx * s * 0.29, s * 0.34)))
        if bonk:  # crossed-out eyes
            x0, y0 = s / 2 + sx * s * 0.14, s * 0.54
            stroke(c, [((x0 - s * 0.06, y0 - s * 0.06), (x0 + s * 0.06, y0 + s * 0.06)),
                       ((x0 - s * 0.06, y0 + s * 0.06), (x0 + s * 0.06, y0 - s * 0.06))], s * 0.05, INK)
        else:
            c.shade(WHITE, circle(s / 2 + sx * s * 0.13, s * 0.54, s * 0.08))
            c.shade(INK, circle(s / 2 + sx * s * 0.13, s * 0.55, s * 0.04))
    c.shade(INK, lambda x, y: ring(s / 2, s * 0.64, s * 0.09, s * 0.13)(x, y) and y > s * 0.68)
    if bonk:
        sparkle = star(s // 2)
        for i, p in enumerate(sparkle.px):
            if p[3]:
                c.put(s // 2 + i % (s // 2), i // (s // 2), (250, 210, 60, 255), p[3] / 255.0)
    return c


def anvil(size, colour):
    c = Canvas(size, size)
    s = size
    outline = [(0.06, 0.3), (0.94, 0.3), (0.94, 0.36), (0.7, 0.5), (0.66, 0.66), (0.82, 0.86), (0.18, 0.86),
               (0.34, 0.66), (0.3, 0.5), (0.06, 0.4)]
    pts = [v * s for p in outline for v in p]
    c.shade(INK, polygon(pts))
    inner = [(v - s / 2) * 0.82 + s / 2 if i % 2 == 0 else (v - s * 0.58) * 0.78 + s * 0.58 for i, v in enumerate(pts)]
    c.shade(colour + (255,), polygon(inner))
    c.shade((255, 255, 255, 110), box(s * 0.16, s * 0.34, s * 0.84, s * 0.37))
    return c


def parachute(size, colour):
    c = Canvas(size, size)
    s = size
    c.shade(INK, lambda x, y: circle(s / 2, s * 0.5, s * 0.46)(x, y) and y < s * 0.5)
    c.shade(colour + (255,), lambda x, y: circle(s / 2, s * 0.5, s * 0.41)(x, y) and y < s * 0.47)
    for k in (-1, 1):  # the canopy's panels
        c.shade((255, 255, 255, 200), lambda x, y, k=k: abs(x - (s / 2 + k * s * 0.14)) < s * 0.05 and y < s * 0.47 and
                circle(s / 2, s * 0.5, s * 0.41)(x, y))
    stroke(c, [((s * 0.06, s * 0.5), (s / 2, s * 0.78)), ((s * 0.94, s * 0.5), (s / 2, s * 0.78)),
               ((s * 0.35, s * 0.5), (s / 2, s * 0.78)), ((s * 0.65, s * 0.5), (s / 2, s * 0.78))], s * 0.04, INK)
    c.shade(INK, box(s * 0.4, s * 0.76, s * 0.6, s * 0.96))
    c.shade((230, 180, 90, 255), box(s * 0.44, s * 0.79, s * 0.56, s * 0.92))
    return c


def air_mine(size, colour):
    c = Canvas(size, size)
    s = size
    for k in range(8):
        a = k * math.pi / 4
        stroke(c, [((s / 2, s / 2), (s / 2 + math.cos(a) * s * 0.46, s / 2 + math.sin(a) * s * 0.46))], s * 0.1, INK)
    c.shade(INK, circle(s / 2, s / 2, s * 0.32))
    c.shade(colour + (255,), circle(s / 2, s / 2, s * 0.27))
    c.shade((255, 255, 255, 90), circle(s * 0.42, s * 0.42, s * 0.08))
    c.shade((240, 50, 40, 255), circle(s / 2, s / 2, s * 0.09))
    return c


def wrong_colour(size, colour):
    """The colour-swap attack: a shape half one colour and half another, on a dark disc."""
    c = Canvas(size, size)
    s = size
    c.shade(INK, circle(s / 2, s / 2, s * 0.48))
    c.shade(colour + (255,), circle(s / 2, s / 2, s * 0.44))
    mark = shape_mark(round(s * 0.6), "Square", SHAPE_COLOURS["Square"])
    other = shape_mark(round(s * 0.6), "Square", SHAPE_COLOURS["Circle"])
    m = mark.width
    for i in range(m * m):
        x, y = i % m, i // m
        p = (mark if x + y < m else other).px[i]
        if p[3]:
            c.put(round(s * 0.2) + x, round(s * 0.2) + y, tuple(p[:3]) + (255,), p[3] / 255.0)
    return c


def attack_icon(kind):
    """The race attacks' icons, 32 x 32, each on a round badge of the colour it had."""
    s = 32
    if kind == "ScreenScrub":
        c = Canvas(s, s)
        c.shade(INK, circle(16, 16, 15.5))
        c.shade((150, 200, 240, 255), circle(16, 16, 13.5))
        stroke(c, crystal(16, 16, 10.5), 2.0, WHITE)
        return c
    if kind == "Pibbet":
        return creature(s, (235, 90, 160))
    if kind == "Anvil":
        return anvil(s, (120, 130, 145))
    if kind == "Parachute":
        return parachute(s, (220, 40, 40))
    if kind == "WrongColor":
        return wrong_colour(s, (40, 20, 60))
    return air_mine(s, (50, 40, 40))


def charge_bar(fill):
    """The race attack meter, 256 x 16 (the fill's coordinates run over 256 texels): `fill` the
    charge that grows from green to red along it, else the frame over it."""
    c = Canvas(256, 16)
    if fill:
        stops = ((0.0, (60, 185, 80)), (0.5, (245, 205, 40)), (0.8, (240, 100, 30)), (1.0, (220, 40, 40)))
        for x in range(256):
            t = (x + 0.5) / 256
            for (t0, a), (t1, b) in zip(stops, stops[1:]):
                if t0 <= t <= t1:
                    k = (t - t0) / (t1 - t0)
                    colour = tuple(round(a[i] * (1 - k) + b[i] * k) for i in range(3))
            for y in range(16):
                light = 1.25 if 3 <= y <= 5 else 1.0 if y < 11 else 0.8
                c.put(x, y, tuple(min(255, round(v * light)) for v in colour) + (255,))
        return c
    outer, inner = rounded(256, 16, 7.5), rounded(256, 16, 5.5, 2.5)
    c.shade(INK, lambda x, y: outer(x, y) and not inner(x, y))
    c.shade((235, 240, 250, 255), lambda x, y: rounded(256, 16, 6.5, 1.2)(x, y) and not inner(x, y))
    for tick in (42, 84, 127, 170, 212):  # fifths of the charge
        c.shade((30, 34, 52, 150), box(tick - 0.7, 3, tick + 0.7, 6))
    return c


def charge_glow():
    """The ready meter's pulsing glow, round the frame."""
    c = Canvas(256, 16)
    for y in range(16):
        for x in range(256):
            # distance outside the bar's middle line, in texels
            dx = max(0.0, abs(x + 0.5 - 128) - 120)
            d = math.hypot(dx, abs(y + 0.5 - 8))
            c.put(x, y, (255, 170, 60, 255), max(0.0, 1.0 - abs(d - 6.5) / 2.5))
    return c


def light_rays(size, colour):
    """The ready attack's light: soft rays round a glow (the meter turns two of them)."""
    c = glow(size, colour)
    r = size / 2
    for k in range(8):
        a = k * math.pi / 4
        tip = (r + math.cos(a) * r * 0.98, r + math.sin(a) * r * 0.98)
        side = (math.cos(a + math.pi / 2) * r * 0.12, math.sin(a + math.pi / 2) * r * 0.12)
        c.shade(colour + (110,), triangle((r + side[0], r + side[1]), (r - side[0], r - side[1]), tip))
    return c


def race_track():
    """The race's track down the middle of the screen, 32 x 512, drawn centred on (320, 240): the
    pointers run from y 60 (start, row 76) to y 420 (finish, row 436)."""
    c = Canvas(32, 512)
    c.shade(INK, lambda x, y: rounded(14, 372, 6.5)(x - 9, y - 70))
    c.shade((170, 170, 175, 255), lambda x, y: rounded(10, 368, 4.5)(x - 11, y - 72))
    c.shade((255, 255, 255, 90), box(13, 76, 14.5, 436))
    for k in range(1, 10):  # tenths of the race
        y = 76 + k * 36
        c.shade(INK, box(7, y - 1, 25, y + 1))
    c.shade(INK, box(2, 72, 30, 80))  # the start
    c.shade((250, 250, 250, 255), box(3, 73, 29, 79))
    for row in range(2):  # the finish, chequered
        for col in range(7):
            y0, x0 = 430 + row * 6, 2 + col * 4
            c.shade(INK if (row + col) % 2 else (250, 250, 250, 255), box(x0, y0, x0 + 4, y0 + 6))
    return c


def race_pointer():
    """A player's marker beside the track, 64 x 64 centred on its place: a frame round the 32 x 32
    profile picture the bar draws over it, its tip pointing left to the track (the first
    player's is drawn mirrored)."""
    c = Canvas(64, 64)
    c.shade(INK, triangle((1, 32), (20, 18), (20, 46)))
    c.shade(INK, lambda x, y: rounded(44, 44, 8)(x - 10, y - 10))
    red = (220, 40, 40, 255)
    c.shade(red, triangle((4.5, 32), (20, 21), (20, 43)))
    c.shade(red, lambda x, y: rounded(40, 40, 6)(x - 12, y - 12))
    c.shade((255, 255, 255, 80), box(14, 13.5, 50, 14.5))
    return c


def sky_heart(full):
    c = Canvas(16, 16)
    c.shade(INK if full else (40, 30, 40, 200), heart(8, 8.3, 7.2))
    if full:
        c.shade((230, 40, 80, 255), heart(8, 8.6, 5.6))
        c.shade((255, 255, 255, 140), circle(5.2, 5.8, 1.2))
    else:
        c.shade((90, 60, 70, 160), heart(8, 8.6, 5.6))
    return c


def sky_crosshair(size):
    """The ring markers under a sky diver: white, tinted and faded by the HUD."""
    c = Canvas(size, size)
    s = size
    c.shade((255, 255, 255, 200), ring(s / 2, s / 2, s * 0.3, s * 0.4))
    for b in (box(s * 0.46, 0, s * 0.54, s * 0.22), box(s * 0.46, s * 0.78, s * 0.54, s),
              box(0, s * 0.46, s * 0.22, s * 0.54), box(s * 0.78, s * 0.46, s, s * 0.54)):
        c.shade((255, 255, 255, 200), b)
    c.shade((255, 255, 255, 200), circle(s / 2, s / 2, s * 0.06))
    return c


def health_bar(colour):
    """A boss's health bar, 256 x 16: the dark frame, or the fill in the boss's colour."""
    c = Canvas(256, 16)
    if colour is None:
        c.shade((40, 40, 40, 200), rounded(256, 16, 7.5))
        c.shade((15, 15, 20, 220), rounded(256, 16, 5.5, 2.5))
        return c
    c.shade(colour + (255,), rounded(256, 16, 5.5, 2.5))
    c.shade((255, 255, 255, 90), box(6, 4, 250, 6))
    c.shade((0, 0, 0, 60), box(4, 11, 252, 13))
    return c


def control_pad(pressed):
    """The shooter's prompt: the remote's cross pad, its down arm pressed in one of the two."""
    c = Canvas(64, 64)
    grey = (235, 235, 240, 255)
    c.shade(INK, lambda x, y: (23 - 2 <= x <= 41 + 2 and 4 <= y <= 60) or (4 <= x <= 60 and 21 <= y <= 43))
    c.shade(grey if not pressed else (200, 200, 205, 255),
            lambda x, y: (23 <= x <= 41 and 6 <= y <= 58) or (6 <= x <= 58 and 23 <= y <= 41))
    if pressed:
        c.shade((250, 200, 60, 255), box(23, 41, 41, 58))
    c.shade(INK, triangle((32, 9), (27, 15), (37, 15)))
    c.shade(INK, triangle((27, 49), (37, 49), (32, 55)) if not pressed else triangle((27, 48), (37, 48), (32, 54)))
    c.shade(INK, triangle((9, 32), (15, 27), (15, 37)))
    c.shade(INK, triangle((55, 32), (49, 27), (49, 37)))
    c.shade((30, 34, 52, 90), circle(32, 32, 5))
    return c


def no_home():
    """The console's sign that the home menu cannot open now, 64 x 64: the menu draws its top left
    58 x 58 texels, so the sign sits there: a house under a red ring and bar."""
    c = Canvas(64, 64)
    m = 29  # the middle of the drawn square
    c.shade((255, 255, 255, 230), circle(m, m, 27))
    house = [(m, 13), (46, 28), (42, 28), (42, 45), (16, 45), (16, 28), (12, 28)]
    c.shade(INK, polygon([v for p in house for v in p]))
    inner = [(m, 17), (41, 27.5), (39, 27.5), (39, 42), (19, 42), (19, 27.5), (17, 27.5)]
    c.shade((90, 140, 230, 255), polygon([v for p in inner for v in p]))
    c.shade(INK, box(26, 33, 32, 42))
    red = (220, 40, 40, 255)
    c.shade(red, ring(m, m, 22, 27.5))
    d = 27 / math.sqrt(2) - 1
    stroke(c, [((m - d, m - d), (m + d, m + d))], 6, red)
    return c


def hud_pictures():
    out = {"art/ui/TubeTop": tube_top(), "art/ui/TubeBottom": tube_bottom(),
           "art/ui/TubeEmpty": tube_body((40, 40, 60, 160)), "art/ui/TubeFull": tube_body((90, 200, 90, 255)),
           "art/ui/TubeNet": tube_net(), "art/ui/GuruTimer": stopwatch(32),
           "art/ui/PibbetBonk": creature(32, (235, 90, 160), bonk=True),
           "art/ui/MPAttackMeter1": charge_bar(False), "art/ui/MPAttackMeter2": charge_bar(True),
           "art/ui/MPAttackMeter3": charge_glow(), "art/ui/MPAttackMeterLight": light_rays(128, (255, 255, 200)),
           "art/ui/MPAttackButton": button_letter(32, "A", (70, 120, 220)),
           "art/ui/MPRaceTrack": race_track(), "art/ui/MPRacePointer": race_pointer(),
           "art/ui/SkyHeartFull": sky_heart(True), "art/ui/SkyHeartEmpty": sky_heart(False),
           "art/ui/SkyCrosshair": sky_crosshair(32), "art/ui/SkyPlayerBox": panel(64, 64, (40, 40, 60), 160),
           "art/ui/SkyBossHealthBar": health_bar(None), "art/ui/SkyBossHealthZeppelin": health_bar((200, 60, 40)),
           "art/ui/WiimoteControlPad": control_pad(False), "art/ui/WiimoteControlPadDownPressed": control_pad(True),
           "art/ui/NoHome": no_home()}
    red = charge_bar(True)
    for p in red.px:
        p[1], p[2] = round(p[1] * 0.3), round(p[2] * 0.3)
    out["art/ui/MPAttackMeter4"] = red
    for kind in ("ScreenScrub", "Pibbet", "Anvil", "Parachute", "WrongColor", "AirMine"):
        out["art/ui/MPAttackIcon" + kind] = attack_icon(kind)
    ready = Canvas(256, 64)
    ready.shade(INK, rounded(256, 64, 16))
    ready.shade((255, 200, 60, 255), rounded(256, 64, 14, 3))
    words(ready, "GET READY", 128, 14, 3.2, WHITE, outline=INK, weight=1.3)
    out["art/ui/SkyGetReady"] = ready
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data",
                                                               "sample_src")
    for path, canvas in sorted(pictures().items()):
        target = os.path.join(root, path + ".tex.png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(canvas.png())
    for path, canvas in sorted(save_banner_pictures().items()):
        with open(os.path.join(root, path + ".tga.png"), "wb") as f:
            f.write(canvas.png())


if __name__ == "__main__":
    main()
