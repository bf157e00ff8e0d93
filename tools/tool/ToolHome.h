// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the tool does to a player's home, it does as the game would: under the home's
// one-game lock, and reporting under the home's own device id.

#include <string>

#include "desktop/HomeLock.h"

namespace tool {

// Takes `lock` on `home` for `command`. False, after a line on stderr, when another program
// (the game, another tool) holds it: writing beside it would undo its progress. A home that
// cannot be locked at all (read-only) is said once and the command goes on.
bool lockHome(const std::string& home, host::HomeLock& lock, const char* command);

// The home's device id (made once and kept, as the game does), so records the tool sends or
// uploads for the game are keyed as the game's own are.
std::string homeDeviceId(const std::string& home);

}  // namespace tool
