// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// ALSA's library prints its own complaints on stderr (two dozen lines on a machine without a
// sound card while SDL looks for a device), around our log. Below debug level they are
// silenced; the game still says once that it has no sound device. Main thread, before SDL
// opens audio.

namespace host {

void quietAlsaUnlessDebug();

}  // namespace host
