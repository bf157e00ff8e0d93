// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A level's plus definition, copied from a plus.csv row. Carried with the level; no rule of
// the battle reads it yet.

#include <string>

struct CPlusIfo {
    int id = 0;
    std::string name;
    int kind = 0;
    float kFactor = 0.0f;
    int rowMin = 0;
    int rowMax = 0;
    int initTime = 0;
    int incrTime = 0;
    int initBlock = 0;
    int incrBlock = 0;
    int touchWhite = 0;
    int touchBlack = 0;
    int missBlack = 0;
    int touchPlus = 0;
    int touchPlusEff = 0;
    int touchPlusEvent = 0;
    int initBright = 0;
    int initEnergy = 0;
    int death = 0;
};
