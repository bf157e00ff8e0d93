// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Where the screens plug into the shell. The states and the settlement ask for screens by
// number; the screen manager, which knows the screens, registers itself here at start-up
// (installScreens). Without it nothing is shown and nothing is delivered.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

// The screens the shell itself asks for; the screen manager's numbering.
constexpr int kScreenHome = 1024;
constexpr int kScreenBattleHud = 1026;
constexpr int kScreenStartup = 1027;

struct ScreenSeam {
    // Shows a screen: a main screen replaces the current one, a child goes on top of it.
    std::function<void(int screen)> show;
    // Hands `payload` to the shown screen of that number; false when it is not shown.
    std::function<bool(int screen, void* payload)> notify;
    // The picture files a screen draws, so they can be decoded before it is shown.
    std::function<std::vector<std::string>(int screen)> pictures;
};

ScreenSeam& screenSeam();
// Shows `screen` through the seam, when a screen manager is plugged in.
void showScreen(int screen);
