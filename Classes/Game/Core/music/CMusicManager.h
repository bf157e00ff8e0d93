// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The process-wide music service. Half a second after it is made it preloads the 88 piano
// notes into the mixer on a worker thread (bringing the mixer up on the way; a note the mixer
// cannot take is preloaded by the engine's sound facility instead), and it hands out the parsed
// songs, building each once and keeping it for the life of the process.
//
// It is an engine layer only so that it can be the target of the one-shot start timer; it is
// never added to a scene, so the timer goes straight to the scheduler (a node's own timers
// stay paused while it is not in the running scene).
//
// Thread contract: construction, LoadMusic and unLoadMusic on the main thread. The preload
// thread touches only the note output (the mixer facade and the engine's sound facility) and
// the preload state below, never the manager, so it may outlive it.

#include <map>
#include <memory>

#include "Base/CSingleton.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "engine/scene/Scene.h"

namespace eng {
class Scheduler;
}

class CMusicManager : public eng::Layer, public CSingleton<CMusicManager> {
public:
    static constexpr float kPreloadDelay = 0.5f;

    CMusicManager();  // schedules initMusic once, kPreloadDelay from now
    ~CMusicManager() override;

    void initMusic(float seconds);        // starts the preload thread (detached)
    // The preload itself, on the caller's thread. Touches no manager state.
    static void InitMusicThread(float seconds);

    // Never null: a song without rows is an empty song.
    CMusicDeduce* LoadMusic(int song);
    void unLoadMusic();

    enum PreloadState { kPreloadNotStarted = 0, kPreloadRunning = 1, kPreloadFinished = 2, kPreloadStopped = 3 };
    static PreloadState GetPreloadState();
    // Blocks until a preload has finished or `seconds` have passed; true when it finished
    // (tools and tests).
    static bool WaitPreloadFinished(double seconds);
    // Asks a running preload to stop after the note it is on and waits for its thread to be
    // done with the note output (at most `seconds`); true when no preload thread is left at work.
    // For the end of the process: the rest of the notes are not loaded. The first preload
    // also registers it to run at exit, so no ending of the process leaves the thread reading
    // files or sound state that is being destroyed.
    static bool StopPreload(double seconds);

private:
    std::map<int, std::unique_ptr<CMusicDeduce>> songs_;
    eng::Scheduler* scheduler_ = nullptr;  // that of the start timer
    bool initScheduled_ = false;           // the start timer has not fired yet
};
