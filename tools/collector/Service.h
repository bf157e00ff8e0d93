// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the collector needs to run as a service rather than as a test fixture: log lines the
// journal can rank, health and readiness answers for a balancer, browsers' CORS preflights,
// a patient start while the database comes up, counts once a minute, and a stop that lets
// the requests in flight finish.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/collector/Collector.h"

namespace collector {

// True when stderr is the stream systemd's JOURNAL_STREAM names (so a line's "<N>" prefix
// becomes its priority); false under a terminal, a pipe or a test.
bool stderrIsJournal();
// The journal's priority prefix for one of the engine log's finished lines ("E ...": "<3>").
const char* journalPrefix(const std::string& line);
// Sends the engine log through journalPrefix when stderrIsJournal().
void installJournalLog();

// GET /healthz: 200 "ok" while the process serves. GET /readyz: 200 "ready" when the store
// answers a query now, else 503 with the reason.
void addHealthRoutes(Collector& server);

// Browsers post reports from the origins listed (scheme://host[:port], compared exactly):
// an OPTIONS preflight of /c/ from a listed origin is answered 204 with the method and the
// idempotency headers allowed; from any other origin 403 without CORS headers. A listed
// origin's POST gets Access-Control-Allow-Origin. No origin is listed by default.
void addCorsRoutes(Collector& server, const std::vector<std::string>& origins);
// "https://play.example.org" and "http://127.0.0.1:8080" pass; a path, a wildcard or
// anything but http(s) does not.
bool isCorsOrigin(const std::string& origin);

// Tries to open the store until it answers, waiting 0.25 s, then twice as long each time up
// to 8 s between tries, for at most maxWait; logs each failure. False with the last error
// once the time is up. An SQLite store answers at once.
bool waitForStore(const std::string& spec, std::chrono::milliseconds maxWait, std::string& error);

// One info line a minute with what the minute brought (packets, records, duplicates, refusals),
// none for a quiet minute.
class MinuteCounts {
public:
    MinuteCounts(const Collector& server, std::chrono::milliseconds period = std::chrono::minutes(1));
    ~MinuteCounts();  // stops and joins
    MinuteCounts(const MinuteCounts&) = delete;
    MinuteCounts& operator=(const MinuteCounts&) = delete;

private:
    void run();
    const Collector& server_;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;  // guarded by mutex_
    std::thread thread_;
};

// SIGTERM and SIGINT end serve(): the listener closes, requests in flight finish, and if they
// have not within drainLimit the process exits 0 anyway (a sender whose packet was cut keeps
// its records and sends them again). REQUIRES: called before any other thread starts, so that
// every thread inherits the blocked signals and only the waiting thread takes them.
class StopOnSignal {
public:
    StopOnSignal(Collector& server, std::chrono::milliseconds drainLimit);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;
    void served();  // serve() has returned: the drain is over
    int signal() const { return signal_.load(); }

private:
    Collector& server_;
    std::chrono::milliseconds drainLimit_;
    std::atomic<int> signal_{0};
    std::mutex mutex_;
    std::condition_variable drained_;
    bool served_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace collector
