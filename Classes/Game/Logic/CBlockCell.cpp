// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/CBlockCell.h"

int CBlockCell::PositionCode(int builderIndex, int builderCount, int blockNumber) {
    if (builderCount <= 0) builderCount = 1;   // a song without sections still reads as pass 1
    return 100000 * (builderIndex / builderCount + 1) + 1000 * (builderIndex % builderCount + 1) + blockNumber;
}
