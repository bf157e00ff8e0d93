// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz: the desktop host of the game.
#include "desktop/Host.h"

int main(int argc, char** argv) { return host::runHost(argc, argv); }
