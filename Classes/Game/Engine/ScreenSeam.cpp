// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/ScreenSeam.h"

ScreenSeam& screenSeam() {
    static ScreenSeam seam;
    return seam;
}

void showScreen(int screen) {
    if (const auto& show = screenSeam().show) show(screen);
}
