// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A mutex that lends its waiter's priority to its holder, and a condition variable to go with
// it. The mixing thread runs at a real-time priority and shares a short lock with plain
// threads (the device's, and whoever plays a note): with a plain mutex, a holder preempted by
// ordinary load would stall the mixing thread for a scheduler slice, long enough to miss a
// period.
//
// Thread contract: as std::mutex and std::condition_variable; waits use the steady clock.

#include <pthread.h>

#include <chrono>

class PiMutex {
public:
    PiMutex();
    ~PiMutex();
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;
    void lock();
    void unlock();
    pthread_mutex_t* native() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

class PiCondition {
public:
    PiCondition();
    ~PiCondition();
    PiCondition(const PiCondition&) = delete;
    PiCondition& operator=(const PiCondition&) = delete;
    void notifyAll();
    // Waits (the mutex held by the caller) until pred() or `timeout` has passed; pred() then.
    template <typename Pred>
    bool waitFor(PiMutex& mutex, std::chrono::microseconds timeout, Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (!waitUntil(mutex, deadline)) return pred();
        }
        return true;
    }

private:
    // False once the deadline has passed.
    bool waitUntil(PiMutex& mutex, std::chrono::steady_clock::time_point deadline);
    pthread_cond_t cond_;
};
