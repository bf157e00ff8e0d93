// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/BattleSeam.h"

#include <atomic>

// Holds the one BattleSeam, built on first call, and a separate atomic count of battles whose
// setup failed.
BattleSeam& battleSeam() {
    static BattleSeam seam;
    return seam;
}

namespace {
std::atomic<int> g_setupFailures{0};
}  // namespace

int battleSetupFailures() { return g_setupFailures.load(); }
void noteBattleSetupFailure() { g_setupFailures.fetch_add(1); }
