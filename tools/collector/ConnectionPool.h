// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The collector server's workers, and the time-outs that free them.
//
// The HTTP library reads each connection on the worker it handed the connection to, for as
// long as the connection stays open, idle or not. With a fixed pool, connections that send
// nothing (half-open, a slow or stalled client, a port scanner) held every worker and a
// healthy sender queued behind them until their read time-outs ran out: 9 s behind 100 idle
// connections, 38 s behind 300. So the pool grows to one worker per open connection, up to
// kMaxWorkers, and idle workers above kMinWorkers end after kWorkerLingerMs; beyond the
// bound a connection waits for a worker. An idle or slow connection is closed after
// kReadTimeoutMs without a byte (kWriteTimeoutMs for a reply that is not taken), so it
// holds its worker for that long at most.
//
// Thread contract: enqueue from the server's accept thread; shutdown once, from the thread
// that stops the server, after which nothing is enqueued.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace collector {

constexpr size_t kMinWorkers = 16;
constexpr size_t kMaxWorkers = 4096;          // connections served at once
constexpr int kWorkerLingerMs = 10000;        // an idle worker above the minimum ends then
constexpr int kReadTimeoutMs = 5000;          // no byte of a request for this long: closed
constexpr int kWriteTimeoutMs = 5000;         // a reply not taken for this long: closed
constexpr int kKeepAliveTimeoutMs = 5000;     // between requests on one connection
constexpr size_t kKeepAliveMaxRequests = 1000;

class ConnectionPool : public httplib::TaskQueue {
public:
    ConnectionPool(size_t minWorkers = kMinWorkers, size_t maxWorkers = kMaxWorkers);
    ~ConnectionPool() override;
    void enqueue(std::function<void()> fn) override;
    // Runs what is queued, then waits for every worker to end.
    void shutdown() override;
    size_t workers();

private:
    void work();   // one worker's loop

    const size_t minWorkers_, maxWorkers_;
    std::mutex mutex_;
    std::condition_variable wake_, ended_;
    std::deque<std::function<void()>> jobs_;   // under mutex_
    size_t workers_ = 0;                       // under mutex_: started and not ended
    size_t idle_ = 0;                          // under mutex_: waiting for a job
    bool stop_ = false;                        // under mutex_
};

// Applies the time-outs above to `server` and gives it a ConnectionPool; raises the process's
// open-file limit to its hard limit, as one descriptor is used per connection.
void configureConnections(httplib::Server& server);

// The library listens with a backlog of 5: a burst of connections (a fleet reconnecting, or
// idle ones arriving together) overflowed it, and a healthy sender's SYN was dropped and
// retried for seconds. Listening again on the bound socket sets the larger backlog.
constexpr int kListenBacklog = 4096;
void raiseListenBacklog(int listeningSocket);

}  // namespace collector
