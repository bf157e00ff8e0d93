// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One level's definition as read from level.csv. A default record (id 0) means "no such
// level". Plain value: copies copy every field.

#include <string>

#include "Game/Logic/CPlusIfo.h"

// Reserved for play.csv, which is loaded but not consulted.
struct CPlayInfo {};

struct CLevelInfo {
    int id = 0;             // the battle loads the song of this number
    int type = 0;
    CPlayInfo playInfo;
    CPlusIfo plusInfo;      // left at its default: the loader does not fill it
    std::string name;
    int reserved = 0;
    int bgm = 0;            // the number the result is booked under (record, stars, unlocking)
    int bpm = 0;
    float bpmIncrease = 0.0f;
    int plusType = 0;
    int plusTime = 0;
    int plusId1 = 0;
    int plusId2 = 0;
    int plusId3 = 0;
    int scoreType = 0;
    int starOne = 0;        // innings needed for one, two and three stars
    int starTwo = 0;
    int starThree = 0;
    int rewardLife = 0;
    int rewardGoalFirst = 0;
    int rewardGoal = 0;
    int rewardGoalRevise = 0;
    std::string reservedText;
};
