// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The process-wide face of the note mixer: created on first use, it brings the mixer up and
// forwards preload, play, preload-finished, pause and resume. When the mixer could not start,
// every preloadEffect and playEffect returns false and the caller uses the engine's sound
// facility instead.
//
// Thread contract: getInstance may be called from any thread (the preload thread normally
// comes first and starts the mixer); see KWaveMixEngine for the other calls.

#include <atomic>
#include <string>

class KWaveMixEngine;

namespace eng {
class AssetManager;
}

class SimpleAudioMixEngine {
public:
    static SimpleAudioMixEngine* getInstance();
    // Creates the facade and starts the mixer with the app's asset manager. False when the
    // mixer could not be started (the facade then stays without one).
    static bool createMixEngine();
    // Waits until the mixer's cache files are written, when there is a mixer that is writing
    // them; never creates one. For the end of the process, so no cache file is left half done.
    static void waitForCacheSave();
    // The orderly end of the process: stops the mixing thread (which clears the crash marker
    // when it was still measuring) and keeps any later getInstance from starting a mixer.
    // Idempotent; only a real crash may leave the marker behind.
    static void shutdown();
    // Whether the screen shown can sound a note (a battle being played). Kept for a mixer that
    // does not exist yet; see KWaveMixEngine::SetOutputWanted. Main thread.
    static void setOutputWanted(bool wanted);

    virtual ~SimpleAudioMixEngine();
    // Plays a preloaded note at `gain` for 1.2 s; `first` is unused.
    virtual bool playEffect(const std::string& name, float first, float gain);
    virtual bool preloadEffect(const std::string& name);
    virtual void preloadFinished();

    bool doInitialize(eng::AssetManager* assetManager);
    void Pause();
    void Resume();
    void end() {}
    KWaveMixEngine* getMixer() { return mixer_.load(); }

private:
    SimpleAudioMixEngine() = default;
    std::atomic<KWaveMixEngine*> mixer_{nullptr};
};
