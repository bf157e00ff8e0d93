// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Where the first window goes on displays of common sizes, and when a remembered window is
// kept, moved back on screen or replaced.
#include <gtest/gtest.h>

#include "desktop/WindowGeometry.h"

namespace {

using host::WindowRect;

TEST(WindowGeometry, FirstWindowIsTheLargestPortraitThatFitsNinetyPercent) {
    struct Case {
        WindowRect usable;
        WindowRect expect;
    } cases[] = {
        {{0, 0, 1366, 768}, {453, 39, 460, 690}},  // a laptop: the whole score stays on screen
        {{0, 0, 1920, 1080}, {636, 54, 648, 972}},
        {{0, 0, 2560, 1440}, {848, 72, 864, 1296}},
        {{0, 0, 800, 600}, {220, 30, 360, 540}},
        {{0, 0, 1080, 1920}, {54, 231, 972, 1458}},     // portrait: the width decides
        {{0, 32, 1366, 736}, {463, 70, 440, 660}},      // a top panel: the usable area counts
        {{1920, 0, 1280, 1024}, {2253, 51, 614, 921}},  // a second display to the right
    };
    for (const Case& c : cases) {
        const WindowRect r = host::fitFirstWindow(c.usable);
        const std::string name = std::to_string(c.usable.w) + "x" + std::to_string(c.usable.h);
        EXPECT_EQ(r, c.expect) << name << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(r.w * 3, r.h * 2) << name << ": 2:3";
        EXPECT_LE(r.h, c.usable.h * 9 / 10) << name;
        EXPECT_GE(r.y, c.usable.y) << name << ": the title bar is on screen";
    }
}

TEST(WindowGeometry, RememberedWindowsAreKeptWhenTheyStillFit) {
    const WindowRect laptop{0, 0, 1366, 768};
    struct Case {
        const char* what;
        WindowRect stored;
        WindowRect expect;
    } cases[] = {
        {"kept as it was", {100, 50, 400, 600}, {100, 50, 400, 600}},
        {"moved off the display: centred", {3000, 50, 400, 600}, {483, 84, 400, 600}},
        {"too big for this display: fitted", {0, 0, 720, 1080}, {453, 39, 460, 690}},
        {"nothing stored: fitted", {0, 0, 0, 0}, {453, 39, 460, 690}},
    };
    for (const Case& c : cases) {
        const WindowRect r = host::chooseWindow(c.stored, laptop);
        EXPECT_EQ(r, c.expect) << c.what << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

}  // namespace
