// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the battle HUD shows, handed to it after every change of the settlement. Plain value.

#include <string>

#include "engine/base/Geometry.h"

struct HUDCell {
    int score = 0;
    int bpm = 0;
    int level = 0;
    std::string musicName;
    int stars = 0;        // what the innings so far would earn
    int lastPoints = 0;   // of the last long or big cell
    eng::Vec2 touchPos;   // last press on a big tile, zero after a short hold
    int lastKind = 0;
};
