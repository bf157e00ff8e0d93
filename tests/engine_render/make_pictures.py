#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
"""Writes the small pictures used by the engine_render tests (data/) and the demo scene
(assets/res/demo/). Pure Python so it runs anywhere; the outputs are committed, rerun it only
to change them. The reference pictures of the picture tests are not made here: run the tests
with NB_UPDATE_PICTURES=1 to rewrite those."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
DEMO = os.path.join(HERE, "..", "..", "assets", "res", "demo")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


RED, GREEN, BLUE, WHITE = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def quadrants(x, y, w, h):
    """Top-left red, top-right green, bottom-left blue, bottom-right white."""
    left, top = x < w // 2, y < h // 2
    return RED if left and top else GREEN if top else BLUE if left else WHITE


def fixtures():
    os.makedirs(DATA, exist_ok=True)
    # 8x8 in four colour blocks: shows orientation, flips and rotation unambiguously.
    write_png(os.path.join(DATA, "quad.png"), 8, 8, lambda x, y: quadrants(x, y, 8, 8))
    # Nine-slice source 12x12: 4-pixel red border, green centre.
    write_png(os.path.join(DATA, "frame9.png"), 12, 12,
              lambda x, y: GREEN if 4 <= x < 8 and 4 <= y < 8 else RED)
    # A sheet of 32x16: frame "plain" 8x8 at (0,0); frame "turned" shown 8x12 (w x h), stored
    # turned clockwise at (16,0) as 12x8; a trimmed frame "trim" 4x4 at (8,8) inside an 8x8 original.
    def sheet(x, y):
        if x < 8 and y < 8:
            return quadrants(x, y, 8, 8)
        if 16 <= x < 28 and y < 8:
            # The displayed picture (8 wide, 12 high) is top half red, bottom half blue; turned
            # clockwise, its top lands on the right of the stored block.
            return RED if x - 16 >= 6 else BLUE
        if 8 <= x < 12 and 8 <= y < 12:
            return WHITE
        return CLEAR
    write_png(os.path.join(DATA, "sheet.png"), 32, 16, sheet)


def demo():
    os.makedirs(DEMO, exist_ok=True)
    write_png(os.path.join(DEMO, "background.png"), 4, 64,
              lambda x, y: (20 + y, 24 + y // 2, 60 + 2 * y, 255))
    def panel(x, y):
        edge = min(x, y, 47 - x, 47 - y)
        if edge < 3:
            return (250, 250, 255, 255)
        if edge < 6:
            return (120, 160, 230, 255)
        return (40, 70, 150, 230)
    write_png(os.path.join(DEMO, "panel.png"), 48, 48, panel)
    def ball(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        a = max(0.0, min(1.0, 15.5 - d))
        return (255, 255, 255, int(a * 255))
    write_png(os.path.join(DEMO, "ball.png"), 32, 32, ball)
    def button(x, y, lit):
        edge = min(x, y, 119 - x, 47 - y)
        base = (255, 120, 80) if lit else (230, 70, 70)
        return (255, 255, 255, 255) if edge < 3 else base + (255,)
    write_png(os.path.join(DEMO, "button.png"), 120, 48, lambda x, y: button(x, y, False))
    write_png(os.path.join(DEMO, "button_pressed.png"), 120, 48, lambda x, y: button(x, y, True))
    # Sheet: "demo/star.png" 24x24 at (0,0); "demo/bar.png" shown 12x32, stored turned at (24,0).
    def sheet(x, y):
        if x < 24 and y < 24:
            inside = abs(x - 11.5) + abs(y - 11.5) <= 11
            return (255, 220, 60, 255) if inside else CLEAR
        if 24 <= x < 56 and y < 12:
            return (90, 230, 160, 255) if (x - 24) >= 16 else (40, 160, 220, 255)
        return CLEAR
    write_png(os.path.join(DEMO, "sheet.png"), 64, 32, sheet)


if __name__ == "__main__":
    fixtures()
    demo()
