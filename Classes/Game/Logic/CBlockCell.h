// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One judged event of a battle, booked with the settlement: its row kind, two values whose
// meaning depends on the kind, and for a failure the position code and "miss" or "wrong".
// Plain value.

#include <string>

struct CBlockCell {
    int kind = 0;   // a RowType value
    int a = 0;
    int b = 0;
    bool fail = false;
    int positionCode = 0;   // 0 unless fail
    std::string text;

    CBlockCell() = default;
    // For a failure the position code is taken from where the battle stands now (pass,
    // section) and `blockNumber` (the row's music index + 1). Defined with the battle field,
    // which it reads.
    CBlockCell(int kind, int a, int b, bool fail, const std::string& text, int blockNumber);

    // Pass number, section number and block number read as one decimal code:
    // 100000 * pass + 1000 * section + block.
    static int PositionCode(int builderIndex, int builderCount, int blockNumber);
};
