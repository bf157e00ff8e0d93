// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace eng {

// Probes for a usable output once: the function-local static runs the lambda on the first call,
// and later calls return that stored answer, even if a device has come or gone since.
bool hasAudioOutput() {
    static const bool present = [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log(LogLevel::Info, "sound: no audio subsystem (%s)", SDL_GetError());
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (id == 0) log(LogLevel::Info, "sound: no output device (%s)", SDL_GetError());
        if (id != 0) SDL_CloseAudioDevice(id);
        // Balances the SDL_InitSubSystem above, also when no device opened, because SDL counts
        // these calls per subsystem.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return id != 0;
    }();
    return present;
}

}  // namespace eng
