// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One game per home directory: two games on one home would each save over the other's
// progress. The lock is an exclusive flock() on a file in the home, so it goes away with the
// process however it ends (a crash or a kill leaves nothing stale behind).
//
// Thread contract: main thread, at start-up and exit.

#include <string>

namespace host {

class HomeLock {
public:
    HomeLock() = default;
    ~HomeLock() { release(); }
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    enum class Result { Locked, HeldElsewhere, Unavailable };
    // Takes the lock on `home`/kFileName without waiting. HeldElsewhere: another process (or
    // another HomeLock) holds it. Unavailable: the lock file cannot be made (a read-only
    // home); `error` says why, and the caller decides whether to go on unlocked.
    Result acquire(const std::string& home, std::string& error);
    void release();
    bool held() const { return fd_ >= 0; }

    static constexpr const char* kFileName = "noteblitz.lock";

private:
    int fd_ = -1;
};

}  // namespace host
