// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Where the game's window goes, as plain arithmetic on rectangles so it can be checked without
// a display. The window is portrait 2:3 (the design area is 640 x 960).

namespace host {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

// The largest 2:3 portrait size that fits in 90 % of `usable` (a display's area without its
// panels), centred in it. Never smaller than the window's minimum of 180 x 270.
WindowRect fitFirstWindow(const WindowRect& usable);

// The window to open: `stored` (the last run's windowed size and position) when it is whole
// and lies inside `usable`, a stored size that still fits but moved off the display is centred,
// and anything else gets fitFirstWindow.
WindowRect chooseWindow(const WindowRect& stored, const WindowRect& usable);

// A size asked for on the command line, centred in `usable` (it may be larger than the display:
// the player asked for it).
WindowRect centreWindow(int w, int h, const WindowRect& usable);

}  // namespace host
