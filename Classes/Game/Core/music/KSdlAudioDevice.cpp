// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KSdlAudioDevice.h"

#include <algorithm>

#include "Base/CLog.h"
#include "Game/Core/music/KAudioTrackState.h"

KSdlAudioDevice::KSdlAudioDevice(int wantedRate, int wantedPeriod, int leadPeriods)
    : wantedRate_(wantedRate),
      wantedPeriod_(wantedPeriod),
      leadPeriods_(leadPeriods),
      registry_(std::make_shared<KAudioTrackRegistry>()) {
    // Set before a track or the callback can reach the registry.
    registry_->positionAtPeriodStart = true;
}

KSdlAudioDevice::~KSdlAudioDevice() { close(); }

void KSdlAudioDevice::close() {
    std::lock_guard<std::mutex> guard(openLock_);
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    if (id_ != 0 || suspended_) SDL_QuitSubSystem(SDL_INIT_AUDIO);   // the open's init, once
    id_ = 0;
    tried_ = true;   // stays closed
    suspended_ = false;
}

void KSdlAudioDevice::setActive(bool active) {
#ifdef __EMSCRIPTEN__
    // A browser's audio device is opened from the page's own thread; the mixing thread may not
    // open it again, so it stays open there.
    (void)active;
#else
    std::lock_guard<std::mutex> guard(openLock_);
    if (!active && id_ != 0) {
        SDL_CloseAudioDevice(id_);
        id_ = 0;
        suspended_ = true;
    } else if (active && suspended_) {
        if (openDevice(false)) suspended_ = false;
    }
#endif
}

bool KSdlAudioDevice::isActive() {
    std::lock_guard<std::mutex> guard(openLock_);
    return id_ != 0;
}

bool KSdlAudioDevice::open() {
    std::lock_guard<std::mutex> guard(openLock_);
    if (tried_) return id_ != 0 || suspended_;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        CLog::log("sdl audio init failed: %s", SDL_GetError());
        return false;
    }
    if (!openDevice(true)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool KSdlAudioDevice::openDevice(bool first) {
    SDL_AudioSpec want{};
    want.freq = wantedRate_;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // SDL 2.26 corrupts its heap on periods that are not a power of two; ask for the next one.
    // A browser's audio processor takes no period under 256 frames.
#ifdef __EMSCRIPTEN__
    int samples = 256;
#else
    int samples = 16;
#endif
    while (samples < wantedPeriod_ && samples < 8192) samples *= 2;
    want.samples = static_cast<Uint16>(samples);
    want.callback = &KSdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    if (!first) {
        // Reopened: the mixer's timing was fixed by the first open, so the same rate and period
        // (SDL converts if the device now differs).
        want.freq = rate_;
        want.samples = static_cast<Uint16>(period_);
    }
    const int changes = first ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE : 0;
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, changes);
    if (id_ == 0) {
        CLog::log("sdl audio open failed: %s", SDL_GetError());
        return false;
    }
    if (first) {
        rate_ = have.freq;
        period_ = have.samples;
        mix_.assign(static_cast<size_t>(period_) * 2 * 4, 0);
    }
    SDL_PauseAudioDevice(id_, 0);
    return true;
}

int KSdlAudioDevice::outputSampleRate() { return open() ? rate_ : 0; }

int KSdlAudioDevice::outputFrameCount() { return open() ? period_ : 0; }

std::unique_ptr<KAudioTrack> KSdlAudioDevice::createTrack() {
    if (!open()) return nullptr;
    return std::make_unique<KAudioTrackState>(registry_);
}

int KSdlAudioDevice::minimumLead() {
    if (leadPeriods_ < 0 || !open()) return kLeadByRule;
    return leadPeriods_ * period_;
}

uint64_t KSdlAudioDevice::waitForPeriod(uint64_t seen, int timeoutUs) { return registry_->waitForPeriod(seen, timeoutUs); }

uint64_t KSdlAudioDevice::periodCount() { return registry_->periodCount(); }

void KSdlAudioDevice::acknowledge(uint64_t period) { registry_->acknowledge(period); }

void KSdlAudioDevice::setAcknowledging(bool on) { registry_->setAcknowledging(on); }

void KSdlAudioDevice::setIdle(bool idle) { registry_->setIdle(idle); }

bool KSdlAudioDevice::owesWakeAnswer() { return registry_->owesWakeAnswer(); }

bool KSdlAudioDevice::holdWaitingPeriod() { return registry_->holdWaitingPeriod(); }

void KSdlAudioDevice::wake() { registry_->poke(); }

void KSdlAudioDevice::setTakeObserver(std::function<void(uint64_t from, int frames)> observer) {
    std::lock_guard<std::mutex> guard(registry_->lock);
    registry_->takeObserver = std::move(observer);
}

void KSdlAudioDevice::setPeriodObserver(PeriodObserver observer) {
    if (!open()) return;
    // The callback reads observer_ without a lock of its own; holding SDL's device lock keeps it
    // out during the swap.
    SDL_LockAudioDevice(id_);
    observer_ = std::move(observer);
    SDL_UnlockAudioDevice(id_);
}

void KSdlAudioDevice::callback(void* self, Uint8* stream, int len) {
    auto* device = static_cast<KSdlAudioDevice*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int frames = len / 4;
    // SDL asks for the period it reported; larger requests are served in pieces so the mix
    // buffer sized at open is enough.
    const int piece = static_cast<int>(device->mix_.size() / 2);
    // A mixer one period ahead has written this period already; only a fill it still owes is
    // waited for, and only so long, so a late mixer costs a note's first period at worst,
    // never the device's own deadline.
    device->registry_->beginPeriod();
    // Half a period in microseconds: 128 frames at 48000 Hz give 1333. The product needs 64 bits,
    // since 8192 frames already make 4096000000.
    device->registry_->awaitFill(static_cast<int>(500000LL * device->period_ / device->rate_));
    // With pieces of 512, a request for 1100 frames is served as 512, 512 and 76.
    for (int done = 0; done < frames; done += piece) {
        const int n = std::min(piece, frames - done);
        std::vector<int32_t>& mix = device->mix_;
        std::fill(mix.begin(), mix.begin() + 2 * n, 0);
        {
            std::lock_guard<std::mutex> guard(device->registry_->lock);
            for (KAudioTrackState* track : device->registry_->tracks) track->playInto(mix.data(), n);
        }
        // Loud sums saturate instead of wrapping: 40000 becomes 32767.
        for (int i = 0; i < 2 * n; ++i)
            out[2 * done + i] = static_cast<int16_t>(std::clamp<int32_t>(mix[static_cast<size_t>(i)], -32768, 32767));
    }
    device->registry_->finishPeriod();
    if (device->observer_) device->observer_(out, frames);
}
