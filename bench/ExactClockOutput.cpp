// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "ExactClockOutput.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr SDL_AudioDeviceID kFakeId = 0x7ee7;

struct Emulated {
    std::atomic<bool> on{false};
    // Recursive because a callback, already running under this lock, may lock the device again on
    // the same thread.
    std::recursive_mutex lock;  // SDL_LockAudioDevice; held around each callback
    SDL_AudioSpec spec{};
    std::atomic<bool> open{false};
    std::atomic<bool> paused{true};
    std::atomic<bool> quit{false};
    std::thread clock;
};

Emulated& emulated() {
    static Emulated e;
    return e;
}

template <typename Fn>
Fn real(const char* name) {
    // RTLD_NEXT skips this program's own definition; an ordinary lookup could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

std::atomic<double> gLastDeadlineMs{0};

void runClock() {
    Emulated& e = emulated();
    using Clock = std::chrono::steady_clock;
    const int frameBytes = SDL_AUDIO_BITSIZE(e.spec.format) / 8 * e.spec.channels;
    std::vector<Uint8> buffer(static_cast<size_t>(e.spec.samples) * static_cast<size_t>(frameBytes));
    const auto start = Clock::now();
    // k starts at 1, so the first callback is due one full period after the start: 1024 samples at
    // 44100 Hz put the deadlines near 23.2, 46.4 and 69.7 ms. After an overrun, deadlines already
    // past return at once and the thread catches up.
    for (long k = 1; !e.quit.load(); ++k) {
        // Deadlines from the start, not from the last wake-up: no drift.
        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                          static_cast<double>(k) * e.spec.samples / e.spec.freq));
        std::this_thread::sleep_until(deadline);
        // Stored before the callback runs, so code inside it reads its own period's deadline.
        // Paused periods advance it too.
        gLastDeadlineMs.store(std::chrono::duration<double, std::milli>(deadline.time_since_epoch()).count(),
                              std::memory_order_release);
        std::lock_guard<std::recursive_mutex> guard(e.lock);
        if (e.paused.load()) {
            std::fill(buffer.begin(), buffer.end(), e.spec.silence);
            continue;
        }
        e.spec.callback(e.spec.userdata, buffer.data(), static_cast<int>(buffer.size()));
    }
}

}  // namespace

namespace bench {

double exactClockLastDeadlineMs() { return gLastDeadlineMs.load(std::memory_order_acquire); }

void setExactClockOutput(bool on) {
    emulated().on.store(on);
}

}  // namespace bench

extern "C" {

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
    Emulated& e = emulated();
    if (!e.on.load() || iscapture) {
        static auto fn =
            real<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>(
                "SDL_OpenAudioDevice");
        return fn(device, iscapture, desired, obtained, allowed_changes);
    }
    // 0 is SDL's failure value for an open.
    if (e.open.load()) return 0;
    e.spec = *desired;  // exactly what was asked: no change is ever needed
    e.spec.silence = 0;
    e.spec.size =
        static_cast<Uint32>(e.spec.samples * (SDL_AUDIO_BITSIZE(e.spec.format) / 8) * e.spec.channels);
    if (obtained) *obtained = e.spec;
    // The spec and flags must be set before the thread starts, since it reads them straight away;
    // a quit flag left from the last close would end its loop at once.
    e.paused.store(true);
    e.quit.store(false);
    e.open.store(true);
    e.clock = std::thread(runClock);
    return kFakeId;
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    Emulated& e = emulated();
    if (dev != kFakeId || !e.open.load()) {
        static auto fn = real<void (*)(SDL_AudioDeviceID)>("SDL_CloseAudioDevice");
        fn(dev);
        return;
    }
    e.quit.store(true);
    // Waits for up to a period plus a callback. The caller must not hold the device lock, which
    // the clock thread may still need before it sees quit.
    e.clock.join();
    e.open.store(false);
}

void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    if (dev != kFakeId || !emulated().open.load()) {
        static auto fn = real<void (*)(SDL_AudioDeviceID, int)>("SDL_PauseAudioDevice");
        fn(dev, pause_on);
        return;
    }
    emulated().paused.store(pause_on != 0);
}

void SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
    if (dev != kFakeId || !emulated().open.load()) {
        static auto fn = real<void (*)(SDL_AudioDeviceID)>("SDL_LockAudioDevice");
        fn(dev);
        return;
    }
    // Blocks while a callback is running, and holds back the next one until the unlock.
    emulated().lock.lock();
}

void SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
    if (dev != kFakeId || !emulated().open.load()) {
        static auto fn = real<void (*)(SDL_AudioDeviceID)>("SDL_UnlockAudioDevice");
        fn(dev);
        return;
    }
    emulated().lock.unlock();
}

}  // extern "C"
