// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Hands work from any thread to the main thread. The director runs everything posted so far
// once per frame, before the scheduler (see Director::drawFrame), so a completion posted by a
// worker is seen in a later frame, never in the middle of a frame's update.

#include <functional>

namespace eng {

namespace MainThread {
// Thread-safe. The task runs on the main thread during a later frame.
void post(std::function<void()> task);
// REQUIRES: main thread. Runs the tasks posted before the call, in posting order; tasks they
// post run on the next call. Returns how many ran.
int runPending();
// Whether tasks wait to run (any thread).
bool hasPending();
// Called (on the posting thread, after the task is queued) by every post: a host whose loop
// sleeps while nothing changes wakes itself here. Set it on the main thread before workers
// start posting; null for none.
void setWakeHook(std::function<void()> hook);
// True on the thread that first called runPending or markCurrent (the main thread).
bool isMainThread();
void markCurrent();
}  // namespace MainThread

}  // namespace eng
