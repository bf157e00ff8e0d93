// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/PiLock.h"

#include <cerrno>
#include <ctime>

// Pairs a pthread mutex with a condition variable whose deadlines run on the monotonic clock. The
// constructors pass protocol and clock through attribute objects, which can be destroyed once init
// has read them; a wait gives up the caller's mutex while it sleeps and holds it again on return.
PiMutex::PiMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Where the system offers no inheritance the attribute is refused and the mutex is plain.
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

PiMutex::~PiMutex() { pthread_mutex_destroy(&mutex_); }

void PiMutex::lock() { pthread_mutex_lock(&mutex_); }

void PiMutex::unlock() { pthread_mutex_unlock(&mutex_); }

PiCondition::PiCondition() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);   // the steady clock's
    pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
}

PiCondition::~PiCondition() { pthread_cond_destroy(&cond_); }

void PiCondition::notifyAll() { pthread_cond_broadcast(&cond_); }

bool PiCondition::waitUntil(PiMutex& mutex, std::chrono::steady_clock::time_point deadline) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns / 1000000000);
    at.tv_nsec = static_cast<long>(ns % 1000000000);
    // Only a timeout gives false. A spurious wake-up gives true, so waitFor tests its predicate
    // again and sleeps on towards the same deadline.
    return pthread_cond_timedwait(&cond_, mutex.native(), &at) != ETIMEDOUT;
}
