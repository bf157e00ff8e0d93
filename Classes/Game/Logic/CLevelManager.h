// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Level definitions and the unlock gate. Levels unlock one at a time up to kMaxLevel; level
// kFreeLevel (999) is always playable and never unlocks anything.
//
// Thread contract: main thread only.

#include "Base/CSingleton.h"
#include "Game/Logic/CLevelInfo.h"

class CPlus_Row;

class CLevelManager : public CSingleton<CLevelManager> {
public:
    static constexpr int kMaxLevel = 20;
    static constexpr int kFreeLevel = 999;

    CLevelManager() = default;

    CLevelInfo GetLevelInfo(int level);              // default record when level.csv has no row
    bool LoadLeve(int level, CLevelInfo& info);      // false for a locked level
    bool Defeating(int level);                       // true when passing `level` raised the maximum
    int GetMaxLevel() const { return maxLevel_; }
    void SetMaxLevel(int level);                     // capped at kMaxLevel
    int GetCurLevel() const { return curLevel_; }

    static void buildPlusInfo(CPlus_Row* row, CPlusIfo& info);

private:
    int curLevel_ = 1;
    int maxLevel_ = 1;
};
