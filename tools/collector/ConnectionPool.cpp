// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/collector/ConnectionPool.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace collector {

ConnectionPool::ConnectionPool(size_t minWorkers, size_t maxWorkers)
    : minWorkers_(minWorkers), maxWorkers_(maxWorkers < minWorkers ? minWorkers : maxWorkers) {}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> fn) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) return;
    jobs_.push_back(std::move(fn));
    // A new worker only when no idle one will take the job: each connection gets its own
    // thread at once rather than waiting behind connections that send nothing.
    if (idle_ >= jobs_.size() || workers_ >= maxWorkers_) {
        wake_.notify_one();
        return;
    }
    ++workers_;
    lock.unlock();
    try {
        std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process or memory limit): the job waits for a worker.
        lock.lock();
        --workers_;
        if (workers_ == 0) {
            // Nobody would ever take it; run it here rather than leave the socket open.
            std::function<void()> job = std::move(jobs_.back());
            jobs_.pop_back();
            lock.unlock();
            job();
        }
    }
}

void ConnectionPool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        const bool got = wake_.wait_for(lock, std::chrono::milliseconds(kWorkerLingerMs),
                                        [this] { return stop_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty() && (stop_ || (!got && workers_ > minWorkers_))) break;
        if (jobs_.empty()) continue;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    --workers_;
    ended_.notify_all();
}

void ConnectionPool::shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return workers_ == 0; });
}

size_t ConnectionPool::workers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return workers_;
}

void raiseListenBacklog(int listeningSocket) {
    if (listeningSocket >= 0) ::listen(listeningSocket, kListenBacklog);
}

void configureConnections(httplib::Server& server) {
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    server.new_task_queue = [] { return new ConnectionPool(); };
    server.set_read_timeout(std::chrono::milliseconds(kReadTimeoutMs));
    server.set_write_timeout(std::chrono::milliseconds(kWriteTimeoutMs));
    server.set_keep_alive_timeout(kKeepAliveTimeoutMs / 1000);
    server.set_keep_alive_max_count(kKeepAliveMaxRequests);
}

}  // namespace collector
