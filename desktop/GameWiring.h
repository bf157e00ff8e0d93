// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Connects the game to the host: its application hooks, and the desktop Java side, which is
// registered when the game launches (after the host has settled the writable directory, where
// the Java side keeps its UUID). Main thread only.

#include "desktop/HostOptions.h"

namespace host {

// Sets the game's hooks unless hooks are already set (a tool or test that set its own).
void installGameHooks(const HostOptions& options);
// Undoes what the launch registered (the Java side's network poller). Safe to call twice.
void uninstallGameHooks();

}  // namespace host
