// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Commits to IndexedDB. The page's files are emscripten's in-memory file system; the directory
// web/pre.js mounts on IndexedDB is written back with FS.syncfs, which runs on the browser's
// main thread and finishes asynchronously. Commits are numbered: a request waits for the first
// sync that started after it, since a sync already running may have read the files before the
// write it waits for. One sync runs at a time; requests made meanwhile share the next one.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/base/Log.h"
#include "web/WebBackend.h"

namespace host {

namespace {

std::mutex g_mutex;
std::condition_variable g_done;
unsigned long g_requested = 0;   // commits asked for
unsigned long g_committed = 0;   // every request up to this one is in IndexedDB
unsigned long g_failedUpTo = 0;  // ... or failed, up to this one
unsigned long g_running = 0;     // the request the running sync covers; 0: none runs
std::string g_lastError;
std::atomic<bool> g_storage{false};

void startSync();

}  // namespace

// Called by the page when a sync ends (main thread).
// The page has logged the browser's own words for a failure.
extern "C" EMSCRIPTEN_KEEPALIVE void nb_web_commit_done(int ok) {
    const char* why = "see the console";
    bool again = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (ok) {
            g_committed = g_running;
        } else {
            g_failedUpTo = g_running;
            g_lastError = why ? why : "unknown error";
        }
        g_running = 0;
        again = g_requested > std::max(g_committed, g_failedUpTo);
    }
    if (!ok) eng::logError("web: saving to the browser's storage failed (%s)", why ? why : "unknown error");
    g_done.notify_all();
    if (again) startSync();
}

namespace {

void startSync() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_running != 0) return;   // its end starts the next
        g_running = g_requested;
    }
    MAIN_THREAD_ASYNC_EM_ASM({ Module.nbCommit(); });
}

}  // namespace

void readStorageState() {
    // The page's Module object is the main thread's; a worker's EM_ASM would see its own.
    g_storage.store(MAIN_THREAD_EM_ASM_INT({ return Module.nbStorageOk ? 1 : 0; }) != 0);
}

bool commitToIndexedDb(const std::string& dir, std::string& error) {
    if (dir.rfind(kPersistentHome, 0) != 0) return true;   // not a file the page keeps
    if (!g_storage.load()) return true;
    unsigned long mine;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        mine = ++g_requested;
    }
    startSync();
    if (emscripten_is_main_browser_thread()) return true;   // cannot wait here; see the header
    std::unique_lock<std::mutex> lock(g_mutex);
    const bool ended = g_done.wait_for(lock, std::chrono::milliseconds(kCommitTimeoutMs),
                                       [&] { return g_committed >= mine || g_failedUpTo >= mine; });
    if (!ended) {
        error = "the browser's storage did not answer within " + std::to_string(kCommitTimeoutMs / 1000) + " s";
        return false;
    }
    if (g_committed >= mine) return true;
    error = "the browser's storage refused it (" + g_lastError + ")";
    return false;
}

}  // namespace host
