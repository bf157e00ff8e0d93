// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The vocabulary of the battle model: row kinds, battle phases, background animation kinds and
// the state of an accompaniment mark. The numbers are stored in records and reports, so they
// are part of the format, not just names. It lives here, with the settlement that scores by row
// kind, because the logic is the lowest library that speaks it; the model, the commands, the
// views and the shell all sit above.

enum RowType {
    ROW_BLANK = 1,        // start row, rests: the whole lattice, already touched
    ROW_SINGLE = 2,
    ROW_BOMB = 3,         // never generated; the views still know it
    ROW_LONG = 5,
    ROW_BIG = 6,
    ROW_DOUBLE = 7,
    ROW_DOUBLE_LONG = 8,
    ROW_ACCOMPANY = 9,
};

enum BattlePhase {
    PHASE_PREPARED = 0,   // set up, waiting for the first tap; the clock stands still
    PHASE_RUNNING = 1,
    PHASE_RESUMED = 2,    // back from the background, the clock is to be realigned
    PHASE_ALIGNED = 3,    // realigned, waiting for the next tap
};

enum BGAnimationType {
    BG_ANIM_BRIDGE = 0,   // one-shot, between two sections
    BG_ANIM_LOOP = 1,     // a section's looping background
};

enum BounusState {
    BONUS_NONE = 0,
    BONUS_GAINED = 1,     // its accompaniment note was played
    BONUS_SHOWN = 3,      // the long-row view has shown it
};
