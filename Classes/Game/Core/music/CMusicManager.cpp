// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/CMusicManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/KMusicNoteTable.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/platform/AssetManager.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"
#include "engine/scene/Scheduler.h"

namespace {

constexpr const char* kInitTimer = "CMusicManager.initMusic";

struct PreloadStatus {
    std::mutex lock;
    std::condition_variable changed;
    CMusicManager::PreloadState state = CMusicManager::kPreloadNotStarted;
    bool stopRequested = false;
};

// Never destroyed: the detached preload thread may still report into it during exit.
PreloadStatus& preloadStatus() {
    static PreloadStatus* status = new PreloadStatus;
    return *status;
}

void setPreloadState(CMusicManager::PreloadState state) {
    PreloadStatus& status = preloadStatus();
    {
        std::lock_guard<std::mutex> guard(status.lock);
        status.state = state;
    }
    status.changed.notify_all();
}

}  // namespace

CMusicManager::CMusicManager() {
    scheduler_ = KNoteOutput::scheduler();
    initScheduled_ = true;
    scheduler_->schedule(
        [this](float dt) {
            initScheduled_ = false;
            initMusic(dt);
        },
        this, kInitTimer, 0.0f, 0, kPreloadDelay, false);
}

CMusicManager::~CMusicManager() {
    // The scheduler retains its targets, so a pending start timer means someone deletes the
    // manager outright (the singleton registry at exit); drop the timer with it.
    if (initScheduled_ && scheduler_) scheduler_->unschedule(kInitTimer, this);
    unLoadMusic();
}

void CMusicManager::initMusic(float) {
    // Running from before the thread exists, so a stop asked for at once still waits for it.
    {
        PreloadStatus& status = preloadStatus();
        std::lock_guard<std::mutex> guard(status.lock);
        status.stopRequested = false;
    }
    setPreloadState(kPreloadRunning);
    // Whatever ends the process, the thread must be done with the files and the sound
    // facilities before their singletons are destroyed: they are made here, before the stop is
    // registered, so the stop runs before their destructors.
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        eng::FileUtil::instance();
        eng::AssetManager::instance();
        eng::StaticMethods::instance();
        eng::SimpleAudio::instance();
        std::atexit([] {
            // No preload left means no cache save can start after this.
            if (CMusicManager::StopPreload(5.0)) SimpleAudioMixEngine::waitForCacheSave();
            SimpleAudioMixEngine::shutdown();
        });
    });
    // The thread must not reach back into the manager: at exit the registry may delete it first.
    std::thread([] { CMusicManager::InitMusicThread(0.0f); }).detach();
}

namespace {
bool preloadStopRequested() {
    PreloadStatus& status = preloadStatus();
    std::lock_guard<std::mutex> guard(status.lock);
    return status.stopRequested;
}
}  // namespace

void CMusicManager::InitMusicThread(float) {
    setPreloadState(kPreloadRunning);
    KNoteOutput* output = KNoteOutput::current();
    for (int i = 0; i < KMusicNoteTable::kNoteCount; ++i) {
        if (preloadStopRequested()) {
            eng::SimpleAudio::releaseThreadState();
            setPreloadState(kPreloadStopped);
            return;
        }
        const char* name = KMusicNoteTable::GetName(i);
        std::string path = KMusicNoteTable::AssetPath(name, std::char_traits<char>::length(name));
        if (!output->mixerPreload(path)) output->enginePreload(path);
    }
    output->mixerPreloadFinished();
    // Before the state changes: a stop waiting at exit lets the sound library go down then.
    eng::SimpleAudio::releaseThreadState();
    setPreloadState(kPreloadFinished);
}

bool CMusicManager::StopPreload(double seconds) {
    PreloadStatus& status = preloadStatus();
    std::unique_lock<std::mutex> lock(status.lock);
    status.stopRequested = true;
    return status.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&] { return status.state != kPreloadRunning; });
}

CMusicDeduce* CMusicManager::LoadMusic(int song) {
    // An author's song is built from its own file, never from the music table.
    if (AuthorSongs::isAuthorLevel(song)) return AuthorSongs::instance().music(song);
    auto it = songs_.find(song);
    if (it != songs_.end()) return it->second.get();
    auto deduce = std::make_unique<CMusicDeduce>();
    deduce->ParseMusic(song);
    CMusicDeduce* result = deduce.get();
    songs_.emplace(song, std::move(deduce));
    return result;
}

void CMusicManager::unLoadMusic() { songs_.clear(); }

CMusicManager::PreloadState CMusicManager::GetPreloadState() {
    PreloadStatus& status = preloadStatus();
    std::lock_guard<std::mutex> guard(status.lock);
    return status.state;
}

bool CMusicManager::WaitPreloadFinished(double seconds) {
    PreloadStatus& status = preloadStatus();
    std::unique_lock<std::mutex> lock(status.lock);
    return status.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&] { return status.state == kPreloadFinished; });
}
