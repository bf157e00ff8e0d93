#include "desktop/FatalMessage.h"

#include <SDL.h>

#include <cstdio>

namespace host {

void showFatalMessage(bool headless, const std::string& text) {
    std::fprintf(stderr, "noteblitz: %s\n", text.c_str());
    std::fflush(stderr);
    // SDL may show a message box before (or without) its video start-up; when it cannot, the
    // line on stderr is all there is.
    if (!headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "NoteBlitz", text.c_str(), nullptr);
}

}  // namespace host
