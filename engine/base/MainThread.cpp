// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::MainThread {
namespace {
// Queues tasks from other threads under g_mutex and runs them in batches on the thread marked as
// main.
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
std::atomic<bool> g_marked{false};
std::thread::id g_mainId;
std::function<void()> g_wake;   // guarded by g_mutex; called outside it
}  // namespace

void post(std::function<void()> task) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_tasks.push_back(std::move(task));
        // The hook is copied under the lock and called after it, so it may itself call post() or
        // hasPending() without deadlock.
        wake = g_wake;
    }
    if (wake) wake();
}

bool hasPending() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_tasks.empty();
}

void setWakeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_wake = std::move(hook);
}

void markCurrent() {
    g_mainId = std::this_thread::get_id();
    // Set after the id, so a thread that sees the flag also sees the id.
    g_marked = true;
}

bool isMainThread() { return g_marked && std::this_thread::get_id() == g_mainId; }

int runPending() {
    if (!g_marked) markCurrent();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taking the whole queue lets tasks run unlocked; what they post lands in the emptied
        // g_tasks.
        batch.swap(g_tasks);
    }
    for (auto& t : batch) t();
    return static_cast<int>(batch.size());
}

}  // namespace eng::MainThread
