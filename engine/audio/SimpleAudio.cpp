// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/audio/SimpleAudio.h"

#include <mutex>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace eng {

namespace {

// Plays short sounds through SDL_mixer, decoding each file whole and caching it by full path and
// pitch. A play request goes through chunkFor, which opens the device on first use and finds or
// builds the chunk; the chunk then gets a channel, and the caller gets an id that playing_ maps
// back to that channel for stopping, pausing and resuming. The shared state is guarded by mutex_,
// which must be recursive because chunkFor calls init with the lock already held. Cached chunks
// live until unloadEffect or end frees them, after halting the channels that play them.
constexpr int kChannels = 32;

// The pitch in whole hundredths, so nearly equal pitches share one cached chunk: 1.004 gives 100
// and plays as recorded, 1.5 gives 150, and anything above 4 gives 400.
int pitchKey(float pitch) { return static_cast<int>(std::lround(std::clamp(pitch, 0.25f, 4.0f) * 100)); }

// A copy of `src` played `pitch` times as fast, by linear interpolation over 16-bit frames.
Mix_Chunk* resampled(const Mix_Chunk* src, float pitch, int channels) {
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
    const size_t inFrames = src->alen / frameBytes;
    if (inFrames < 2) return nullptr;
    // 1001 input frames at pitch 2 make 500 output frames, and at pitch 0.5 they make 2000.
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(inFrames - 1) / pitch));
    auto* out = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    auto* buffer = static_cast<int16_t*>(SDL_malloc(outFrames * frameBytes));
    if (!out || !buffer) {
        SDL_free(out);
        SDL_free(buffer);
        return nullptr;
    }
    const auto* in = reinterpret_cast<const int16_t*>(src->abuf);
    for (size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * pitch;
        // Stopping at the last pair keeps a + 1 inside the source. With 1001 frames at pitch 0.5
        // the last position is 999.5, which blends frames 999 and 1000 equally.
        const size_t a = std::min(static_cast<size_t>(pos), inFrames - 2);
        const double t = pos - static_cast<double>(a);
        for (int c = 0; c < channels; ++c) {
            const double s = in[a * channels + c] * (1 - t) + in[(a + 1) * channels + c] * t;
            buffer[i * channels + c] = static_cast<int16_t>(std::clamp(s, -32768.0, 32767.0));
        }
    }
    // Marks the samples as belonging to the chunk, so Mix_FreeChunk releases them together with
    // the struct; both come from SDL_malloc to match.
    out->allocated = 1;
    out->abuf = reinterpret_cast<Uint8*>(buffer);
    out->alen = static_cast<Uint32>(outFrames * frameBytes);
    out->volume = MIX_MAX_VOLUME;
    return out;
}

}  // namespace

SimpleAudio& SimpleAudio::instance() {
    static SimpleAudio audio;
    return audio;
}

SimpleAudio::~SimpleAudio() { end(); }

void SimpleAudio::releaseThreadState() { SDL_TLSCleanup(); }

bool SimpleAudio::init() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A failed attempt is not repeated: triedInit_ stays set, so later calls return false without
    // trying the device again.
    if (ready_ || triedInit_) return ready_;
    triedInit_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logInfo("sound: no audio subsystem (%s)", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kDefaultRate, AUDIO_S16SYS, 2, kDefaultPeriod) != 0) {
        logInfo("sound: cannot open the audio device (%s)", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Reads back what the device really uses. Loaded chunks are converted to that format, and the
    // resampling relies on the format and channel count kept here.
    Mix_QuerySpec(&deviceRate_, &deviceFormat_, &deviceChannels_);
    devicePeriod_ = kDefaultPeriod;
    Mix_AllocateChannels(kChannels);
    ready_ = true;
    logInfo("sound: %d Hz, %d channels, %d-frame period, driver %s", deviceRate_, deviceChannels_, devicePeriod_,
            SDL_GetCurrentAudioDriver());
    return true;
}

void SimpleAudio::end() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!ready_) return;
    Mix_HaltChannel(-1);
    for (auto& [key, chunk] : chunks_) Mix_FreeChunk(chunk);
    chunks_.clear();
    playing_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ready_ = false;
    triedInit_ = false;
}

Mix_Chunk* SimpleAudio::chunkFor(const std::string& path, float pitch) {
    if (!init()) return nullptr;
    std::string full = FileUtil::instance().fullPathForFilename(path);
    if (full.empty()) {
        logError("sound: no file %s", path.c_str());
        return nullptr;
    }
    const int key = pitchKey(pitch);
    if (auto it = chunks_.find({full, key}); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (key == 100) {
        std::vector<uint8_t> bytes;
        if (!FileUtil::instance().getFileData(full, bytes) || bytes.empty()) {
            logError("sound: cannot read %s", full.c_str());
            return nullptr;
        }
        // The final 1 makes the mixer close the reader. The bytes need to last only for this call,
        // since the chunk holds its own decoded samples.
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!chunk) logError("sound: cannot decode %s (%s)", full.c_str(), Mix_GetError());
    } else {
        // Recurses one level at most, because pitch 1 gives key 100. The base is cached on the
        // way, so further pitches of the same file are made without decoding it again.
        Mix_Chunk* base = chunkFor(full, 1.0f);
        if (!base) return nullptr;
        // The base is returned without being stored under the pitched key: two entries for one
        // chunk would free it twice.
        if (deviceFormat_ != AUDIO_S16SYS) return base;   // cannot resample; play as recorded
        chunk = resampled(base, static_cast<float>(key) / 100.0f, deviceChannels_);
    }
    if (chunk) chunks_[{full, key}] = chunk;
    return chunk;
}

bool SimpleAudio::preloadEffect(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return chunkFor(path, 1.0f) != nullptr;
}

void SimpleAudio::unloadEffect(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::string full = FileUtil::instance().fullPathForFilename(path);
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        // Only the path is compared, so the versions of the file at every pitch go together.
        if (std::get<0>(it->first) == full) {
            // A chunk must not be freed while a channel plays it.
            for (int c = 0; c < kChannels; ++c) {
                if (Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
            }
            Mix_FreeChunk(it->second);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

unsigned int SimpleAudio::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Mix_Chunk* chunk = chunkFor(path, pitch);
    if (!chunk) return 0;
    // Channel -1 asks for any free one, and a loop count of -1 repeats until the channel is
    // halted.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel sounds: the note played longest ago gives way, so the new one is heard.
        const int oldest = Mix_GroupOldest(-1);
        if (oldest >= 0) {
            Mix_HaltChannel(oldest);
            channel = Mix_PlayChannel(oldest, chunk, loop ? -1 : 0);
        }
    }
    if (channel < 0) {
        logError("sound: no free channel for %s", path.c_str());
        return 0;
    }
    // A sound that ends by itself leaves its id in playing_. Dropping old ids of this channel
    // keeps a late stopEffect or pauseEffect for one of them from hitting the new sound.
    for (auto it = playing_.begin(); it != playing_.end();) {
        it = it->second.channel == channel ? playing_.erase(it) : std::next(it);
    }
    gain = std::clamp(gain, 0.0f, 1.0f);
    pan = std::clamp(pan, -1.0f, 1.0f);
    Mix_Volume(channel, static_cast<int>(std::lround(MIX_MAX_VOLUME * gain * volume_)));
    // Panning only lowers the far side: a pan of 0.5 gives left 128 and right 255, and the centre
    // leaves both at 255.
    const auto left = static_cast<Uint8>(std::lround(255 * (pan > 0 ? 1 - pan : 1)));
    const auto right = static_cast<Uint8>(std::lround(255 * (pan < 0 ? 1 + pan : 1)));
    Mix_SetPanning(channel, left, right);
    const unsigned int id = nextId_++;
    // The gain is kept without the overall volume, so that setEffectsVolume can work out the
    // channel's level again.
    playing_[id] = Playing{channel, gain};
    return id;
}

int SimpleAudio::channelFor(unsigned int id) const {
    auto it = playing_.find(id);
    return it == playing_.end() ? -1 : it->second.channel;
}

void SimpleAudio::stopEffect(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int channel = channelFor(id);
    if (channel >= 0) Mix_HaltChannel(channel);
    playing_.erase(id);
}

void SimpleAudio::pauseEffect(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (const int channel = channelFor(id); channel >= 0) Mix_Pause(channel);
}

void SimpleAudio::resumeEffect(unsigned int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (const int channel = channelFor(id); channel >= 0) Mix_Resume(channel);
}

void SimpleAudio::stopAllEffects() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (ready_) Mix_HaltChannel(-1);
    playing_.clear();
}

void SimpleAudio::pauseAllEffects() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (ready_) Mix_Pause(-1);
}

void SimpleAudio::resumeAllEffects() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (ready_) Mix_Resume(-1);
}

bool SimpleAudio::isEffectPlaying(unsigned int id) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int channel = channelFor(id);
    // Having an id is not enough, since ids outlive their sounds; the mixer is asked as well. It
    // counts a paused channel as playing.
    return channel >= 0 && ready_ && Mix_Playing(channel) != 0;
}

void SimpleAudio::setEffectsVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!ready_) return;
    for (const auto& [id, playing] : playing_) {
        // Worked out from the stored gain rather than the channel's present level, so repeated
        // changes do not add up: gain 0.5 at volume 0.5 gives 32 of 128, and back at volume 1 it
        // gives 64.
        Mix_Volume(playing.channel, static_cast<int>(std::lround(MIX_MAX_VOLUME * playing.gain * volume_)));
    }
}

}  // namespace eng
