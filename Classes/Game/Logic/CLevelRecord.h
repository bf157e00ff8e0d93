// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One level's result: what a battle produced and what the profile keeps as the best of it.
// The profile stores and reads back only level, best score and best stars. Plain value.

#include <string>

struct CLevelRecord {
    int level = 0;
    int bestScore = 0;
    int bestStars = 0;
    int score = 0;
    int stars = 0;
    std::string musicName;
    int totalStars = 0;
    int lastKind = 0;
    int positionCode = 0;
    bool saved = true;   // false when the profile could not write this result to disk
};
