// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What a new player is told in battle, and what the game remembers about it: the column keys
// on the tiles of the first rows until the player has won a level, and one short hint the first
// time each tile kind that needs explaining shows up (long, double, big). One switch in the
// settings turns both off. Kept in the settings store, flushed on every change.
//
// Thread contract: main thread only.

#include <string>

namespace PlayHints {

enum class Kind { Long, Double, Big };

constexpr const char* kEnabledKey = "prefPlayHints";   // bool, default on

bool enabled();
void setEnabled(bool on);

// Whether the hint of `kind` has been shown (ever, on this player's store), and marking it so.
bool seen(Kind kind);
void markSeen(Kind kind);

// The hint's text.
const char* textOf(Kind kind);

}  // namespace PlayHints
