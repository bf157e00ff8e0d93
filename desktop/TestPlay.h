// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Test-play (--play FILE): the song goes straight into a battle of its own level (see
// AuthorSongs.h), without the title or the map, and with --watch it is read again whenever its
// file changes, the battle starting over at the section that was being played. A version with
// errors is not played: its problems go to the log and the last good version plays on.
//
// Main thread only; begin runs in the start-up hook, after the game has started.

#include "desktop/HostOptions.h"

namespace host {

// Reads the song and asks for its battle. False when it cannot be played and there is no
// --watch to wait for a fix (the problems are in the log).
bool beginTestPlay(const HostOptions& options);
// The test-play's level, 0 when there is none.
int testPlayLevel();
void endTestPlay();

}  // namespace host
