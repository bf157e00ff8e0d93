// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/WindowGeometry.h"

#include <algorithm>

namespace host {

namespace {

// Places the window by integer arithmetic alone. chooseWindow picks between the stored rectangle,
// the stored size centred afresh and a newly fitted window, and both of the latter take their
// position from centreWindow.
constexpr int kMinWidth = 180;

bool inside(const WindowRect& r, const WindowRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
}

}  // namespace

WindowRect centreWindow(int w, int h, const WindowRect& usable) {
    WindowRect r;
    r.w = w;
    r.h = h;
    r.x = usable.x + (usable.w - w) / 2;
    r.y = usable.y + std::max(0, (usable.h - h) / 2);  // the title bar stays reachable
    return r;
}

WindowRect fitFirstWindow(const WindowRect& usable) {
    // Whole multiples of 2 x 3 keep the ratio exact.
    const long byWidth = static_cast<long>(usable.w) * 9 / 10 / 2;
    const long byHeight = static_cast<long>(usable.h) * 9 / 10 / 3;
    // A usable area of 1920 x 1040 gives 864 by width and 312 by height, so the window is 624 x
    // 936. The floor of 90 keeps the width at 180 on a very small display.
    const int unit = static_cast<int>(std::max<long>(std::min(byWidth, byHeight), kMinWidth / 2));
    return centreWindow(unit * 2, unit * 3, usable);
}

WindowRect chooseWindow(const WindowRect& stored, const WindowRect& usable) {
    if (stored.w < kMinWidth || stored.h < kMinWidth) return fitFirstWindow(usable);
    if (inside(stored, usable)) return stored;
    if (stored.w <= usable.w && stored.h <= usable.h) return centreWindow(stored.w, stored.h, usable);
    return fitFirstWindow(usable);
}

}  // namespace host
