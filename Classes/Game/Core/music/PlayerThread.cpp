// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/PlayerThread.h"

#include "Game/Core/music/KNoteOutput.h"
#include "engine/audio/SimpleAudio.h"

// Queues notes from other threads and plays them in order on one worker thread. add_playlist
// appends under the lock and wakes run, which takes the whole list at once and then plays it
// unlocked.
PlayerThread& PlayerThread::instance() {
    static PlayerThread player;
    return player;
}

PlayerThread::PlayerThread() : thread_([this] { run(); }) {}

PlayerThread::~PlayerThread() {
    {
        std::lock_guard<std::mutex> guard(listLock_);
        stop_ = 1;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PlayerThread::add_playlist(const std::string& path, float gain) {
    {
        std::lock_guard<std::mutex> guard(listLock_);
        playList_.push_back({path, gain});
    }
    wake_.notify_one();
}

void PlayerThread::run() {
    std::vector<tSym> taken;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(listLock_);
            wake_.wait(lock, [this] { return stop_ != 0 || !playList_.empty(); });
            // A stop set while a batch plays is seen here only after that batch is finished, so
            // the destructor's join can take that long.
            if (stop_) break;
            // taken is empty here, so the swap also empties the shared list.
            taken.swap(playList_);
        }
        for (const tSym& sym : taken) KNoteOutput::current()->enginePlay(sym.path, sym.gain);
        taken.clear();
    }
    // The sound library keeps per-thread state (its error text) for a thread it did not start.
    eng::SimpleAudio::releaseThreadState();
}
