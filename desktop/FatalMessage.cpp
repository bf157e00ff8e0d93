// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/FatalMessage.h"

#include <SDL.h>

#include <cstdio>

namespace host {

void showFatalMessage(bool headless, const std::string& text) {
    std::fprintf(stderr, "noteblitz: %s\n", text.c_str());
    std::fflush(stderr);
    if (headless) return;
    // SDL may show a message box before (or without) its video start-up. When it cannot (no
    // helper for the desktop, or an X server without fonts), the line above is all there is.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "NoteBlitz", text.c_str(), nullptr) != 0)
        std::fprintf(stderr, "noteblitz: (no message box: %s)\n", SDL_GetError());
}

}  // namespace host
