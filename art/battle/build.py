#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
"""Renders the battle's tile pictures from the SVG sources here and packs them into the two
sprite sheets the battle loads (gameImage/1.plist and gameImage/long.plist, each with its
picture), plus the loose pictures named by file. Needs rsvg-convert.

Packing is done in SVG: each frame's drawing is placed into one sheet drawing at its cell
(ids renamed so the frames' gradients do not collide) and the sheet is rendered once, so the
frames come out exactly as the single pictures would."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "res", "gameImage")

# sheet name -> (columns, [(frame name, source svg)])
SHEETS = {
    "1": (3, [
        ("Block_Frame/1/tile_black.png", "tile_black.svg"),
        ("Block_Frame/1/tile_start.png", "tile_start.svg"),
        ("Block_Frame/1/tile_doubleblack.png", "tile_doubleblack.svg"),
        ("Block_Frame/1/tile_doubletile.png", "tile_doubletile.svg"),
        ("Block_Frame/1/tile_miss.png", "tile_miss.svg"),
        ("Block_Frame/1/tile_missed.png", "tile_missed.svg"),
        ("Block_Frame/1/1.png", "1.svg"),
        ("Block_Frame/1/2.png", "2.svg"),
        ("Block_Frame/1/3.png", "3.svg"),
        ("Block_Frame/1/4.png", "4.svg"),
    ]),
    "long": (3, [
        ("Block_Frame/longtile/black.png", "long_black.svg"),
        ("Block_Frame/longtile/long_tilelight.png", "long_tilelight.svg"),
        ("Block_Frame/longtile/long_light.png", "long_light.svg"),
        ("Block_Frame/longtile/long_finish.png", "long_finish.svg"),
        ("Block_Frame/longtile/perfect.png", "perfect.svg"),
        ("Block_Frame/longtile/long_head.png", "long_head.svg"),
        ("Block_Frame/longtile/dot.png", "dot.svg"),
    ]),
}
LOOSE = {"tile_white.png": "tile_white.svg", "glow.png": "glow.svg"}
PAD = 2  # transparent pixels between frames, so filtering never bleeds a neighbour in


def svg_size(text):
    w = re.search(r'<svg[^>]*\swidth="([\d.]+)"', text)
    h = re.search(r'<svg[^>]*\sheight="([\d.]+)"', text)
    return int(float(w.group(1))), int(float(h.group(1)))


def placed(text, prefix, x, y):
    text = re.sub(r'<\?xml[^>]*\?>', '', text)
    text = re.sub(r'id="([^"]+)"', lambda m: 'id="%s%s"' % (prefix, m.group(1)), text)
    text = re.sub(r'url\(#([^)]+)\)', lambda m: 'url(#%s%s)' % (prefix, m.group(1)), text)
    return re.sub(r'<svg\b', '<svg x="%d" y="%d"' % (x, y), text, count=1)


def build_sheet(name, columns, frames):
    sources = [(frame, open(os.path.join(HERE, src)).read()) for frame, src in frames]
    sizes = [svg_size(text) for _, text in sources]
    # Row-major cells, each row as tall as its tallest frame.
    places, x, y, row_h, width = [], 0, 0, 0, 0
    for i, (w, h) in enumerate(sizes):
        if i and i % columns == 0:
            x, y, row_h = 0, y + row_h + PAD, 0
        places.append((x, y))
        x += w + PAD
        row_h = max(row_h, h)
        width = max(width, x)
    height = y + row_h
    body = "".join(placed(text, "f%d_" % i, px, py) for i, ((_, text), (px, py)) in enumerate(zip(sources, places)))
    sheet = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>' % (width, height, body)
    tmp = os.path.join(OUT, name + ".sheet.svg")
    with open(tmp, "w") as f:
        f.write(sheet)
    subprocess.check_call(["rsvg-convert", tmp, "-o", os.path.join(OUT, name + ".png")])
    os.remove(tmp)

    entries = []
    for (frame, _), (w, h), (px, py) in zip(sources, sizes, places):
        entries.append(
            "        <key>%s</key>\n        <dict>\n"
            "            <key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
            "            <key>offset</key><string>{0,0}</string>\n"
            "            <key>rotated</key><false/>\n"
            "            <key>sourceSize</key><string>{%d,%d}</string>\n"
            "        </dict>\n" % (frame, px, py, w, h, w, h))
    plist = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        '<plist version="1.0">\n<dict>\n    <key>frames</key>\n    <dict>\n%s    </dict>\n'
        '    <key>metadata</key>\n    <dict>\n'
        '        <key>format</key><integer>2</integer>\n'
        '        <key>textureFileName</key><string>%s.png</string>\n'
        '        <key>size</key><string>{%d,%d}</string>\n'
        '    </dict>\n</dict>\n</plist>\n' % ("".join(entries), name, width, height))
    with open(os.path.join(OUT, name + ".plist"), "w") as f:
        f.write(plist)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (columns, frames) in SHEETS.items():
        build_sheet(name, columns, frames)
    for png, src in LOOSE.items():
        subprocess.check_call(["rsvg-convert", os.path.join(HERE, src), "-o", os.path.join(OUT, png)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
