// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Connects a drawing surface to the director and the host's --screenshot hook. The headless
// backend draws off-screen at the director's frame size; the window backend draws into its
// window. Main thread only.
#include <SDL.h>

namespace eng {
class Renderer;
}

namespace host {

// Creates the off-screen renderer at the director's current frame size and installs it; also
// points SDL's audio at the dummy driver unless SDL_AUDIODRIVER is set.
bool attachOffscreenRenderer();
// Creates a renderer for `window` and installs it. Set NOTEBLITZ_SOFTWARE_RENDERER=1 to use
// SDL's software renderer in the window too (pictures then match the headless ones exactly).
bool attachWindowRenderer(SDL_Window* window);
// Uninstalls and destroys the renderer (safe without one).
void detachRenderer();
eng::Renderer* attachedRenderer();

}  // namespace host
