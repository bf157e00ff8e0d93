// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/SimpleAudioMixEngine.h"

#include <mutex>

#include "Base/CLog.h"
#include "Game/Core/music/KWaveMixEngine.h"
#include "engine/platform/AssetManager.h"
#include "engine/platform/StaticMethods.h"

namespace {
std::mutex gInstanceLock;
std::atomic<SimpleAudioMixEngine*> gInstance{nullptr};
bool gShutDown = false;   // guarded by gInstanceLock
std::atomic<bool> gOutputWanted{true};
constexpr const char* kNativeUtil = "com/brelom/util/NativeUtil";
}  // namespace

SimpleAudioMixEngine* SimpleAudioMixEngine::getInstance() {
    if (SimpleAudioMixEngine* instance = gInstance.load()) return instance;
    std::lock_guard<std::mutex> guard(gInstanceLock);
    if (gInstance.load() == nullptr) createMixEngine();
    return gInstance.load();
}

void SimpleAudioMixEngine::waitForCacheSave() {
    SimpleAudioMixEngine* instance = gInstance.load();
    if (KWaveMixEngine* mixer = instance ? instance->getMixer() : nullptr) mixer->WaitForSave();
}

void SimpleAudioMixEngine::setOutputWanted(bool wanted) {
    gOutputWanted.store(wanted);
    SimpleAudioMixEngine* instance = gInstance.load();
    if (KWaveMixEngine* mixer = instance ? instance->getMixer() : nullptr) mixer->SetOutputWanted(wanted);
}

void SimpleAudioMixEngine::shutdown() {
    // Under the instance lock, so a start-up still running on the preload thread finishes first.
    std::lock_guard<std::mutex> guard(gInstanceLock);
    gShutDown = true;
    SimpleAudioMixEngine* instance = gInstance.load();
    if (KWaveMixEngine* mixer = instance ? instance->getMixer() : nullptr) {
        mixer->Uninit();
        mixer->StopSaving();
    }
}

bool SimpleAudioMixEngine::createMixEngine() {
    // Runs once, under the instance lock. The facade is published only after the mixer is
    // settled, so no caller sees a half-started mixer.
    auto* facade = new SimpleAudioMixEngine();
    bool started = false;
    if (gShutDown) {
        // The process is ending: no mixer, so no crash marker, and notes take the fallback.
    } else if (!eng::StaticMethods::instance().has(kNativeUtil, "getAssetManager", "()Landroid/content/res/AssetManager;")) {
        CLog::log("failed to get assertmgr");
    } else {
        // The app's asset manager object on the platform; on desktop the engine's own.
        started = facade->doInitialize(&eng::AssetManager::instance());
    }
    gInstance.store(facade);
    return started;
}

bool SimpleAudioMixEngine::doInitialize(eng::AssetManager* assetManager) {
    if (assetManager == nullptr) return false;
    auto* mixer = new KWaveMixEngine();
    mixer->SetOutputWanted(gOutputWanted.load());
    mixer_.store(mixer);   // kept even if its start fails: it then refuses every call
    return mixer->Init(assetManager);
}

SimpleAudioMixEngine::~SimpleAudioMixEngine() { delete mixer_.exchange(nullptr); }

bool SimpleAudioMixEngine::preloadEffect(const std::string& name) {
    KWaveMixEngine* mixer = mixer_.load();
    if (mixer == nullptr) return false;
    if (!mixer->preload(name)) {
        CLog::log("preload %s failed", name.c_str());
        return false;
    }
    return true;
}

bool SimpleAudioMixEngine::playEffect(const std::string& name, float /*first*/, float gain) {
    KWaveMixEngine* mixer = mixer_.load();
    if (mixer == nullptr) return false;
    mixer->LogClips();   // what the mixing thread counted since the last note
    if (!mixer->Play(name, gain, 0.0f, 1.2f, 0.0f)) {
        CLog::log("play %s failed", name.c_str());
        return false;
    }
    return true;
}

void SimpleAudioMixEngine::preloadFinished() {
    if (KWaveMixEngine* mixer = mixer_.load()) mixer->OnPreloadFinish();
}

void SimpleAudioMixEngine::Pause() {
    if (KWaveMixEngine* mixer = mixer_.load()) mixer->Pause();
}

void SimpleAudioMixEngine::Resume() {
    if (KWaveMixEngine* mixer = mixer_.load()) mixer->Resume();
}
