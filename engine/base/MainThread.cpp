/*
 * Queues tasks from any thread under a lock and runs them in batches on the thread that calls
 * runPending().
 */
#include "engine/base/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::MainThread {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
std::atomic<bool> g_marked{false};
std::thread::id g_mainId;
}  // namespace

void post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

void markCurrent() {
    g_mainId = std::this_thread::get_id();
    // Set after the id, so a thread that sees the mark also sees the id.
    g_marked = true;
}

bool isMainThread() { return g_marked && std::this_thread::get_id() == g_mainId; }

int runPending() {
    if (!g_marked) markCurrent();
    std::vector<std::function<void()>> batch;
    {
        // Released before the tasks run, so they can call post() themselves.
        std::lock_guard<std::mutex> lock(g_mutex);
        batch.swap(g_tasks);
    }
    for (auto& t : batch) t();
    return static_cast<int>(batch.size());
}

}  // namespace eng::MainThread
