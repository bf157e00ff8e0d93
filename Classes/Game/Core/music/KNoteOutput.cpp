// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KNoteOutput.h"

#include <atomic>
#include <mutex>

#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/scene/Director.h"

namespace {

// Holds the process-wide wiring of note playback: the installed output, an optional scheduler and
// the note volume, all atomics so that threads can read them without a lock. Callers go through
// current(), which falls back to a shared standard output; its virtual methods pass notes to the
// mix engine or, under one mutex, to the engine's sound facility.
std::atomic<KNoteOutput*> gCurrent{nullptr};
std::atomic<eng::Scheduler*> gScheduler{nullptr};
std::atomic<float> gNoteVolume{1.0f};

// Never destroyed: the preload and fallback threads may still be inside a call during exit.
std::mutex& engineSoundLock() {
    // Initialising a local static is thread-safe, so two threads arriving first together still
    // share one mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

KNoteOutput& standardOutput() {
    static KNoteOutput* output = new KNoteOutput;
    return *output;
}

}  // namespace

bool KNoteOutput::mixerPlay(const std::string& path) {
    // At note volume 0.5 the mixer gets a gain of 0.15.
    return SimpleAudioMixEngine::getInstance()->playEffect(path, 1.0f, 0.3f * noteVolume());
}

bool KNoteOutput::mixerPreload(const std::string& path) {
    return SimpleAudioMixEngine::getInstance()->preloadEffect(path);
}

void KNoteOutput::mixerPreloadFinished() { SimpleAudioMixEngine::getInstance()->preloadFinished(); }

bool KNoteOutput::enginePreload(const std::string& path) {
    // Held for the whole preload, so an enginePlay on another thread waits until the load returns.
    std::lock_guard<std::mutex> guard(engineSoundLock());
    return eng::SimpleAudio::instance().preloadEffect(path);
}

void KNoteOutput::enginePlay(const std::string& path, float gain) {
    std::lock_guard<std::mutex> guard(engineSoundLock());
    eng::SimpleAudio::instance().playEffect(path, false, 1.0f, 0.0f, gain * noteVolume());
}

// Relaxed order is enough because the volume is a lone number that publishes no other data.
void KNoteOutput::setNoteVolume(float volume) { gNoteVolume.store(volume, std::memory_order_relaxed); }
float KNoteOutput::noteVolume() { return gNoteVolume.load(std::memory_order_relaxed); }

KNoteOutput* KNoteOutput::current() {
    // Pairs with the release store in setCurrent: a thread that sees the pointer also sees the
    // writes made to the object before it was installed.
    KNoteOutput* output = gCurrent.load(std::memory_order_acquire);
    return output ? output : &standardOutput();
}

void KNoteOutput::setCurrent(KNoteOutput* output) { gCurrent.store(output, std::memory_order_release); }

eng::Scheduler* KNoteOutput::scheduler() {
    eng::Scheduler* s = gScheduler.load(std::memory_order_acquire);
    return s ? s : eng::Director::getInstance()->getScheduler();
}

void KNoteOutput::setScheduler(eng::Scheduler* scheduler) { gScheduler.store(scheduler, std::memory_order_release); }
