#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
"""Writes the level map scene file (res/UI/UIMaster/Level.csb): twenty level buttons on a
winding path from the top of a tall scroll view down to the hall at its bottom."""
import json
import math
import os

WIDTH = 1080
INNER_HEIGHT = 4300
TOP_Y = 3700       # level 1; the stored default scroll position shows it on a first visit
STEP_Y = 170
HALL_POS = [540, 220]   # low enough that level 20's ring keeps clear of it
PIC = "res/UI/UIMaster/pictures/"
COMMON = "res/UI/Common/pictures/"


def level_pos(n):
    # A quarter turn per level: neighbours always stand 290 apart sideways as well as STEP_Y
    # apart in height, so their rings never touch, and every other level sits on the centre line.
    return [round(540 + 290 * math.sin((n - 1) * math.pi / 2)), TOP_Y - (n - 1) * STEP_Y]


def stars(suffix, y):
    return [{"type": "image", "name": f"star{i}_{suffix}", "picture": COMMON + "star.png",
             "position": [x, yy], "scale": 0.42, "visible": False, "z": 3}
            for i, (x, yy) in enumerate([(38, y + 10), (95, y), (152, y + 10)], start=1)]


def level_button(n):
    return {
        "type": "button", "name": f"button{n}", "picture": PIC + "level_btn.png",
        "pressedPicture": PIC + "level_btn_pressed.png", "position": level_pos(n), "z": 2,
        "children": [
            {"type": "image", "name": f"level0_{n}", "picture": PIC + "ring.png", "position": [95, 95], "z": -1},
            {"type": "text", "name": f"num_{n}", "text": str(n), "font": "fonts/big_noodle_titling.ttf",
             "fontSize": 96, "position": [95, 92], "color": [42, 31, 110]},
            {"type": "image", "name": f"level1_{n}", "picture": PIC + "badge.png", "position": [160, 160], "z": 2},
            {"type": "image", "name": f"lock_{n}", "picture": PIC + "lock.png", "position": [95, 95], "z": 4},
        ] + stars(n, -8),
    }


def path_dots():
    dots = []
    for n in range(1, 21):
        a = level_pos(n)
        b = level_pos(n + 1) if n < 20 else HALL_POS
        for k in (1, 2, 3):
            t = k / 4
            dots.append({"type": "sprite", "name": f"dot{n}_{k}", "picture": PIC + "dot.png",
                         "position": [round(a[0] + (b[0] - a[0]) * t), round(a[1] + (b[1] - a[1]) * t)]})
    return dots


hall = {
    "type": "button", "name": "button_hall", "picture": PIC + "hall_btn.png",
    "pressedPicture": PIC + "hall_btn_pressed.png", "position": HALL_POS, "z": 2,
    "children": [
        {"type": "text", "name": "hall_title", "text": "HALL", "font": "fonts/big_noodle_titling.ttf",
         "fontSize": 110, "position": [220, 112], "color": [90, 40, 0]},
        {"type": "image", "name": "lock_999", "picture": PIC + "lock.png", "position": [220, 108], "z": 4},
    ] + [dict(s, position=[p[0] + 125, p[1]]) for s, p in zip(stars(999, 0), [(38, 10), (95, 0), (152, 10)])],
}

scene = {
    "version": 1,
    "root": {
        "name": "Level",
        "children": [
            {"type": "image", "name": "background", "picture": PIC + "map_bg.png", "anchor": [0, 0],
             "size": ["100%", "100%"]},
            {"type": "scrollView", "name": "ScrollView", "anchor": [0, 0], "size": ["100%", "100%"],
             "innerSize": [WIDTH, INNER_HEIGHT], "bounce": False, "z": 1,
             "children": path_dots() + [level_button(n) for n in range(1, 21)] + [hall] + [
                 {"type": "sprite", "name": "light_3", "picture": PIC + "light.png", "position": level_pos(1), "z": 1},
                 {"type": "emitter", "name": "partical_4", "position": level_pos(1), "z": 1,
                  "emitter": {"rate": 14, "life": 2.4, "speed": 60, "speedVar": 25, "angle": 90, "angleVar": 25,
                              "gravity": [0, 10], "startSize": 16, "endSize": 4, "area": [150, 20],
                              "startColor": [190, 240, 255, 220], "endColor": [255, 230, 140, 0],
                              "maxParticles": 50}},
                 {"type": "image", "name": "highlight", "picture": COMMON + "glow.png", "position": level_pos(1),
                  "z": 5, "opacity": 190, "visible": False},
             ]},
            {"type": "image", "name": "header", "picture": PIC + "header.png", "anchor": [0, 1],
             "position": [0, "100%"], "size": ["100%", 260], "z": 2},
            {"type": "text", "name": "title", "text": "NOTEBLITZ", "font": "fonts/big_noodle_titling.ttf",
             "fontSize": 110, "position": ["50%", "96%"], "z": 3},
            {"type": "button", "name": "Button_feedBack", "picture": COMMON + "btn_round.png",
             "pressedPicture": COMMON + "btn_round_pressed.png", "position": ["90%", "96%"], "scale": 0.8, "z": 3,
             "children": [{"type": "image", "name": "feedback_icon", "picture": COMMON + "icon_feedback.png",
                           "position": [75, 75]}]},
        ],
    },
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../assets/res/UI/UIMaster/Level.csb")
with open(out, "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
