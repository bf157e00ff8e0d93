// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A fault that stops the game before or during start-up, told where the player will see it:
// always on stderr, and with a window also in a message box (a game started from the desktop
// menu has no terminal). Blocks until the box is dismissed. Main thread only.

#include <string>

namespace host {

void showFatalMessage(bool headless, const std::string& text);

}  // namespace host
