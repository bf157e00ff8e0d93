// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The web benchmark's peer: a page of a few lines over the same SDL2 build and toolchain as
// the game, drawing each frame as many textured, alpha-blended quads as a battle frame drew
// (the page sets the count with peer_set_quads), each 64 x 64 CSS pixels, spread over the
// canvas, paced by the display like the game (emscripten_set_main_loop at the display's rate).
// The page cannot see how many pixels the game's draws covered (the desktop benchmark counts
// them on the way to SDL), so the size is a stand-in: most of a battle frame's draws are
// small (particles, stars, labels' glyph runs), a few are tiles.
#include <SDL.h>
#include <SDL_image.h>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace {
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_tile = nullptr;
int g_quads = 0;
int g_w = 0, g_h = 0;
double g_cssW = 1;   // the canvas's width in CSS px

void frame() {
    SDL_SetRenderDrawColor(g_renderer, 30, 30, 40, 255);
    SDL_RenderClear(g_renderer);
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(g_renderer, &pw, &ph);
    const int side = static_cast<int>(64 * pw / g_cssW);   // 64 CSS px at the page's pixel ratio
    const int across = pw / side > 0 ? pw / side : 1, down = ph / side > 0 ? ph / side : 1;
    for (int q = 0; q < g_quads; ++q) {
        const SDL_Rect to{(q % across) * side, ((q / across) % down) * side, side, side};
        SDL_RenderCopy(g_renderer, g_tile, nullptr, &to);
    }
    SDL_RenderPresent(g_renderer);
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void peer_set_quads(int quads) { g_quads = quads; }

int main() {
    SDL_Init(SDL_INIT_VIDEO);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    g_cssW = cssW > 0 ? cssW : 1;
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, static_cast<int>(cssW), static_cast<int>(cssH),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    g_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_GetRendererOutputSize(g_renderer, &g_w, &g_h);
    g_tile = IMG_LoadTexture(g_renderer, "/tile.png");
    SDL_SetTextureBlendMode(g_tile, SDL_BLENDMODE_BLEND);
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
