// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The fallback player: notes the mixer refused are queued here and played, on this thread,
// through the engine's sound facility (KNoteOutput::enginePlay), so the music degrades to
// higher latency rather than silence.
//
// One process-wide instance (instance()), made on first use and stopped at exit; tests may
// make their own. Thread contract: add_playlist from any thread; run is the thread body. The
// list lock guards the play list and the stop flag, and the wait on the condition is made under
// that same lock, so a note queued between the test and the wait still wakes the thread. The
// lock is not held while notes play.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PlayerThread {
public:
    struct tSym {
        std::string path;
        float gain = 1.0f;
    };

    static PlayerThread& instance();

    PlayerThread();   // starts the thread
    ~PlayerThread();  // sets the stop flag, wakes the thread and joins it; queued notes are dropped
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;

    void add_playlist(const std::string& path, float gain);
    void run();

private:
    std::mutex listLock_;
    std::condition_variable wake_;
    std::vector<tSym> playList_;  // guarded by listLock_
    int stop_ = 0;                // 1 = stop; guarded by listLock_, set only by the destructor
    std::thread thread_;          // last: starts once the members above exist
};
