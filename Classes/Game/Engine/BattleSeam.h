// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Where the battle plugs into the shell. The battle model and its scene are built on their
// own and the host registers them here at start-up (installBattleScene); without them the
// battle state stops after showing nothing and the foreground hook has no battle phase to look
// at. Each entry is optional.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "Game/Logic/BattleTypes.h"
#include "Game/Logic/CLevelInfo.h"

namespace eng {
class Node;
}

struct BattleSeam {
    // Prepares the battle field for a level (the field's setupData(info, false)); false when
    // the level's song gives nothing to play.
    std::function<bool(const CLevelInfo& info)> setupField;
    // The battle scene to install as the scene content; autoreleased, or null.
    std::function<eng::Node*()> createScene;
    // The battle field's phase (BattlePhase) and its setter.
    std::function<int()> getPhase;
    std::function<void(int phase)> setPhase;
    // How far the rows have scrolled through the song's first pass, 0 to 1 (the HUD's line).
    std::function<float()> getProgress;
    // The Animation.csv ids of the background loops and bridges the song of a level plays
    // (the level's song is parsed and cached on the way).
    std::function<std::vector<int>(const CLevelInfo& info)> getAnimationIds;
    // The picture files every battle scene draws whatever the level (not its sprite sheets,
    // nor the level's own loops and bridges).
    std::function<std::vector<std::string>()> getPictures;
};

BattleSeam& battleSeam();

// Battles of this process that could not start because their song gave nothing to play (the
// game then goes back to the map); a driver that chose the level learns of it here.
int battleSetupFailures();
void noteBattleSetupFailure();
