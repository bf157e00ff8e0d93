// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The engine's simple sound facility: short effects preloaded whole and played on mixer
// channels. The game's own mixer normally plays the notes; this is its fallback path and the
// peer it is measured against.
//
// Headless runs use SDL's dummy audio driver (SDL_AUDIODRIVER=dummy): everything works, nothing
// is heard. When no device can be opened at all, every call is a logged no-op returning 0/false.
//
// Thread contract: every method may be called from any thread; one lock serialises them, since
// the note preload and the fallback player call in from their own threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

struct Mix_Chunk;

namespace eng {

class SimpleAudio {
public:
    static SimpleAudio& instance();
    // A thread the engine did not make that used this facility calls this before it ends: the
    // sound library keeps per-thread state that it frees only for threads of its own.
    static void releaseThreadState();

    // The device format init asks for: 48000 Hz and a 256-frame period (5.3 ms). The facility
    // is the notes' fallback, so its period is kept short.
    static constexpr int kDefaultRate = 48000;
    static constexpr int kDefaultPeriod = 256;
    int devicePeriod() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return devicePeriod_;
    }

    // Opens the audio device on first use; true when sound can play.
    bool init();
    // Stops everything, frees the effects and closes the device.
    void end();
    bool isReady() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return ready_;
    }

    // Loads and decodes `path` (resolved by the file utility) if not loaded yet.
    bool preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    // Plays an effect; loads it first when needed. pitch scales the playback rate (1 = as
    // recorded, clamped to 0.25..4), pan runs from -1 (left) to 1 (right), gain from 0 to 1 and
    // is multiplied by the effects volume. Returns a playing id (> 0), or 0 when nothing plays.
    unsigned int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                            float pan = 0.0f, float gain = 1.0f);
    void stopEffect(unsigned int id);
    void pauseEffect(unsigned int id);
    void resumeEffect(unsigned int id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    bool isEffectPlaying(unsigned int id) const;

    // 0..1; applies to effects already playing too.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return volume_;
    }

    size_t loadedEffects() const {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return chunks_.size();
    }

private:
    SimpleAudio() = default;
    ~SimpleAudio();
    Mix_Chunk* chunkFor(const std::string& path, float pitch);
    int channelFor(unsigned int id) const;

    struct Playing {
        int channel = -1;
        float gain = 1;
    };

    mutable std::recursive_mutex mutex_;   // guards everything below
    bool ready_ = false;
    bool triedInit_ = false;
    float volume_ = 1.0f;
    int devicePeriod_ = 0;   // as opened
    int deviceRate_ = 44100;
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 2;
    unsigned int nextId_ = 1;
    // Key: resolved path and pitch in hundredths (resampled copies are cached per pitch).
    std::map<std::tuple<std::string, int>, Mix_Chunk*> chunks_;
    std::map<unsigned int, Playing> playing_;
};

}  // namespace eng
