// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The WAV image parser: cache files are read back from the device's storage, where anything
// may have happened to them. Whatever it accepts must be safe to mix.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Game/Core/music/KSoundBufferEx.h"
#include "Game/Core/music/KWavFile.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogLevel(eng::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    // An exact-size copy, so reads past the end are caught.
    std::vector<uint8_t> image(data, data + size);
    KWavFile wav;
    if (!wav.LoadFromWaveBuffer(image.data(), static_cast<int>(image.size()), "fuzz")) return 0;
    const int frames = wav.GetSampleLen();
    int64_t sum = 0;
    for (int i = 0; i < 2 * frames; ++i) sum += wav.GetData()[i];
    // Mix it the way the mixer does, past its end and with a fade.
    KSoundBufferEx sound;
    sound.init(&wav, 0.7f, 3, frames, 64);
    sound.OnAdd(0, 0);
    std::vector<int32_t> left(256), right(256);
    for (int64_t clock = 0; !sound.BufferEnd(clock) && clock < (int64_t{1} << 16); clock += 256)
        sound.FillBuffer(clock, 256, left.data(), right.data());
    return sum == 0x7fffffffffffffff ? 1 : 0;
}
