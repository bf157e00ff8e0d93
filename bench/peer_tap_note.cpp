// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The peers of the game's tap-to-sound path: minimal SDL2 + SDL2_mixer programs that play a
// note with Mix_PlayChannel the moment a key-down event comes out of their event queue, paced
// at 60 frames a second like the game's. The polling one takes its events once a frame (take
// the events, draw, present, sleep to the next frame); the waiting one sleeps in
// SDL_WaitEventTimeout until the next frame is due and plays a key the moment it arrives, as
// the game's host does (the stronger of the two).
//
//   peer_tap_note NOTE.wav [PERIOD [--wait]]   (48000 Hz; PERIOD frames, default 128; Escape quits)
//
// bench_tap_to_sound builds this same file in (PEER_NO_MAIN) and calls peerRun.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Called, when set, as a frame begins (before its events are taken) and just before a key's
// note is played; the benchmark times taps against them. Nothing is set when run on its own.
void (*peerFrameStarted)() = nullptr;
void (*peerNotePlayed)() = nullptr;

int peerRun(const char* notePath, int period, bool waitEvents) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer || Mix_OpenAudio(48000, AUDIO_S16SYS, 2, period) != 0) {
        std::fprintf(stderr, "peer: %s\n", SDL_GetError());
        return 1;
    }
    Mix_Chunk* note = Mix_LoadWAV(notePath);
    if (!note) return 1;
    // Frames at exactly 60 a second, as the game's host paces them: each frame is due at
    // start + n / 60, so a truncated delay cannot make the loop run fast.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    bool quit = false;
    auto take = [&](const SDL_Event& e) {
        if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
            quit = true;
        else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (peerNotePlayed) peerNotePlayed();
            Mix_PlayChannel(-1, note, 0);
        }
    };
    for (Uint64 frame = 1; !quit; ++frame) {
        if (peerFrameStarted) peerFrameStarted();
        SDL_Event e;
        while (SDL_PollEvent(&e)) take(e);
        SDL_SetRenderDrawColor(renderer, 40, 44, 52, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        const Uint64 due = start + frame * frequency / 60;
        Uint64 now = SDL_GetPerformanceCounter();
        if (!waitEvents) {
            if (now < due) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
            continue;
        }
        while (now < due && !quit) {
            const int ms = static_cast<int>((due - now) * 1000 / frequency);
            if (ms == 0) {
                SDL_Delay(0);
            } else if (SDL_WaitEventTimeout(&e, ms)) {
                take(e);
            }
            now = SDL_GetPerformanceCounter();
        }
    }
    Mix_FreeChunk(note);
    Mix_CloseAudio();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

#ifndef PEER_NO_MAIN
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_tap_note NOTE.wav [PERIOD [--wait]]\n");
        return 2;
    }
    return peerRun(argv[1], argc > 2 ? std::atoi(argv[2]) : 128, argc > 3 && std::strcmp(argv[3], "--wait") == 0);
}
#endif
