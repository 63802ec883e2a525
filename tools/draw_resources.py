#!/usr/bin/env python3
"""Draw the pin glyphs and the program icons as plain BMP / ICO files.

Run from the repository root: python3 tools/draw_resources.py
Pure geometry, no randomness, so the output is byte-for-byte reproducible.
"""
import math
import os
import struct

KEY = (255, 0, 128)  # transparent colour of the pin glyphs (taken from the bottom-left pixel)
PIN_SCALES = (100, 125, 150, 200)


class Canvas:
    """Top-down grid of RGB tuples; writers flip it to bottom-up."""

    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def fill(self, inside, colour):
        """Paint every pixel whose centre satisfies inside(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def bgr_rows_bottom_up(self):
        for row in reversed(self.px):
            data = b"".join(bytes((b, g, r)) for r, g, b in row)
            yield data + b"\0" * (-len(data) % 4)


def in_polygon(pts, x, y):
    """Even-odd ray casting."""
    inside = False
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# --- push-pin -------------------------------------------------------------
# Local frame: the pin lies along +x with the needle tip at the left,
# y grows "downwards" so negative y is the lit side.
NEEDLE = box(-9.75, -0.5, -2.75, 0.5)
FLANGE = box(-3.75, -6.0, -0.75, 6.0)
SHAFT = box(-0.75, -2.5, 3.25, 2.5)
HEAD = [(3.25, -4.5), (8.25, -4.5), (9.75, -3.0), (9.75, 3.0), (8.25, 4.5), (3.25, 4.5)]
SHINES = [box(4.25, -3.5, 8.75, -2.0), box(-0.75, -1.5, 3.25, -0.5), box(-3.0, -5.0, -2.0, 1.0)]


def draw_pin(cx, cy, angle_deg, body, shine, edge, steel, size=24):
    """Rotate the local pin by angle_deg (screen coords) about (cx, cy), on a 24-unit grid drawn
    at size pixels: the shapes scale, the outline stays one pixel wide, so each size is sharp."""
    c = Canvas(size, size, KEY)
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    k = size / 24

    def local(x, y):  # inverse rotation: screen -> pin frame, in grid units
        dx, dy = x / k - cx, y / k - cy
        return dx * ca + dy * sa, -dx * sa + dy * ca

    def shape(pts):
        return lambda x, y: in_polygon(pts, *local(x, y))

    parts = [shape(p) for p in (FLANGE, SHAFT, HEAD)]
    c.fill(shape(NEEDLE), steel)
    c.fill(lambda x, y: any(p(x, y) for p in parts), body)
    for s in SHINES:
        c.fill(shape(s), shine)
    # Outline the plastic wherever it meets background or needle, so the
    # glyph stays readable on any menu colour.
    plastic = [[c.px[y][x] not in (KEY, steel) for x in range(size)] for y in range(size)]
    for y in range(size):
        for x in range(size):
            if plastic[y][x] and any(
                not (0 <= x + dx < size and 0 <= y + dy < size) or not plastic[y + dy][x + dx]
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            ):
                c.px[y][x] = edge
    return c


# --- icons ----------------------------------------------------------------
def draw_rings(size=32, shades=((96, 96, 96), (140, 140, 140), (176, 176, 176)),
               edge=(48, 48, 48), bg=(236, 236, 236), r_out=8.3, r_in=5.2, edge_width=0.8):
    """Three linked rings on a 32-unit grid scaled to size; at each crossing pair the top ring
    alternates."""
    c = Canvas(size, size, bg)
    k = size / 32
    centres = [(10.5 * k, 11.5 * k), (21.5 * k, 11.5 * k), (16.0 * k, 21.0 * k)]
    r_out, r_in, edge_width = r_out * k, r_in * k, edge_width * k

    def on_top(i, j, x, y):
        # The two crossings of rings i and j lie on opposite sides of the
        # line through their centres; give each ring one of them.
        (xi, yi), (xj, yj) = centres[i], centres[j]
        return ((xj - xi) * (y - yi) - (yj - yi) * (x - xi) > 0) == (i < j)

    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            hits = [i for i, (rx, ry) in enumerate(centres)
                    if r_in <= math.hypot(px - rx, py - ry) <= r_out]
            if not hits:
                continue
            top = hits[0]
            for j in hits[1:]:
                if not on_top(top, j, px, py):
                    top = j
            d = math.hypot(px - centres[top][0], py - centres[top][1])
            near_edge = d < r_in + edge_width or d > r_out - edge_width
            c.px[y][x] = edge if near_edge else shades[top]
    return c


# The notification-area icons: the rings on a clear ground, in the colour of the state, with
# thicker rings so that the colour still reads at 16 x 16 on a light or a dark taskbar.
CLEAR = (255, 0, 128)
TRAY_STATES = {
    "trayoff": ((112, 112, 112), (150, 150, 150), (184, 184, 184)),
    "trayboot": ((200, 130, 0), (236, 166, 0), (255, 200, 40)),
    "trayon": ((0, 128, 0), (0, 170, 0), (60, 210, 60)),
    "traydown": ((190, 0, 0), (230, 30, 30), (255, 90, 90)),
    # The agent runs, but the LinkStation does not answer.
    "traysilent": ((110, 40, 150), (150, 70, 190), (190, 120, 230)),
}


def draw_tray(size, shades):
    return draw_rings(size, shades, edge=(32, 32, 32), bg=CLEAR, r_out=9.4, r_in=4.4,
                      edge_width=1.2)


def draw_window():
    """A plain application window: grey frame, blue title bar, white client."""
    c = Canvas(32, 32, (236, 236, 236))
    c.rect(1, 3, 31, 29, (64, 64, 64))        # outer frame line
    c.rect(2, 4, 30, 28, (192, 192, 192))     # frame
    c.rect(3, 5, 29, 10, (30, 80, 200))       # title bar
    c.rect(4, 6, 18, 7, (150, 185, 240))      # caption hint
    c.rect(24, 6, 28, 9, (192, 192, 192))     # close box
    c.rect(3, 11, 29, 27, (255, 255, 255))    # client area
    return c


# --- writers --------------------------------------------------------------
def info_header(w, h, image_size, ppm):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, image_size, ppm, ppm, 0, 0)


def write_bmp(path, c):
    pixels = b"".join(c.bgr_rows_bottom_up())
    head = info_header(c.w, c.h, len(pixels), 2835)  # 72 dpi
    size = 14 + len(head) + len(pixels)
    save(path, b"BM" + struct.pack("<IHHI", size, 0, 0, 14 + len(head)) + head + pixels)


def write_bmp_4bit(path, c):
    """The same picture with a palette of at most 16 colours: a quarter of the size."""
    colours = sorted({p for row in c.px for p in row})
    assert len(colours) <= 16, path
    index = {p: i for i, p in enumerate(colours)}
    rows = []
    for row in reversed(c.px):
        nibbles = [index[p] for p in row] + [0] * (len(row) % 2)
        data = bytes(a << 4 | b for a, b in zip(nibbles[::2], nibbles[1::2]))
        rows.append(data + b"\0" * (-len(data) % 4))
    pixels = b"".join(rows)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    palette += b"\0" * (64 - len(palette))
    head = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(head) + len(palette)
    save(path, b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + head + palette +
         pixels)


def write_ico(path, *canvases, clear=None):
    """One image per canvas, 24-bit; pixels of the colour clear are transparent."""
    images = []
    for c in canvases:
        xor = b"".join(c.bgr_rows_bottom_up())
        stride = (c.w + 31) // 32 * 4
        and_mask = bytearray(stride * c.h)  # zero: opaque
        for row, y in enumerate(reversed(range(c.h))):
            for x in range(c.w):
                if c.px[y][x] == clear:
                    and_mask[row * stride + x // 8] |= 0x80 >> (x % 8)
        if clear is not None:
            # A transparent pixel must be black, or it inverts what lies under it.
            black = Canvas(c.w, c.h, (0, 0, 0))
            black.px = [[(0, 0, 0) if p == clear else p for p in r] for r in c.px]
            xor = b"".join(black.bgr_rows_bottom_up())
        images.append(info_header(c.w, c.h * 2, len(xor) + len(and_mask), 0) + xor +
                      bytes(and_mask))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for c, image in zip(canvases, images):
        entries += struct.pack("<BBBBHHII", c.w, c.h, 0, 0, 1, 24, len(image), offset)
        offset += len(image)
    save(path, directory + entries + b"".join(images))


def save(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    grey = dict(body=(168, 168, 168), shine=(228, 228, 228), edge=(64, 64, 64), steel=(96, 96, 96))
    blue = dict(body=(40, 96, 224), shine=(150, 190, 255), edge=(16, 36, 120), steel=(96, 96, 96))
    # The glyph's art at 100 % and, named with the scale, at the common larger ones.
    for percent in PIN_SCALES:
        suffix = "" if percent == 100 else f"_{percent}"
        size = 24 * percent // 100
        # The designed pictures as they are; the larger art palettised, being five colours.
        write = write_bmp if percent == 100 else write_bmp_4bit
        write(f"controller/resources/pin0{suffix}.bmp", draw_pin(12.0, 11.5, 0, **grey, size=size))
        write(f"controller/resources/pin1{suffix}.bmp", draw_pin(11.0, 13.0, -45, **blue, size=size))
    write_ico("controller/resources/Tidewake.ico", draw_rings())
    write_ico("stopper/resources/anhalten.ico", draw_window())
    for name, shades in TRAY_STATES.items():
        # The notification area's icon size at 100, 125, 150 and 200 %.
        write_ico(f"controller/resources/{name}.ico",
                  *(draw_tray(size, shades) for size in (16, 20, 24, 32)), clear=CLEAR)


if __name__ == "__main__":
    main()
