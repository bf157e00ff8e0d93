// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/collector/Service.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Report/KTrakkClient.h"
#include "engine/base/Log.h"

namespace collector {

// --- journal ---------------------------------------------------------------------------------

bool stderrIsJournal() {
    // JOURNAL_STREAM is "device:inode" of the stream systemd connected; a child whose stderr
    // was redirected elsewhere inherits the variable but not the stream.
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream) return false;
    unsigned long long dev = 0, ino = 0;
    if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
    struct stat st {};
    if (fstat(STDERR_FILENO, &st) != 0) return false;
    return static_cast<unsigned long long>(st.st_dev) == dev && static_cast<unsigned long long>(st.st_ino) == ino;
}

const char* journalPrefix(const std::string& line) {
    switch (line.empty() ? '?' : line[0]) {
        case 'E': return "<3>";
        case 'W': return "<4>";
        case 'D': return "<7>";
        default: return "<6>";
    }
}

void installJournalLog() {
    if (!stderrIsJournal()) return;
    eng::setLogSink([](const std::string& line) {
        std::string out = journalPrefix(line) + line + "\n";
        ssize_t n = ::write(STDERR_FILENO, out.data(), out.size());
        (void)n;
    });
}

// --- health and readiness --------------------------------------------------------------------

void addHealthRoutes(Collector& server) {
    server.http().Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain");
    });
    server.http().Get("/readyz", [&server](const httplib::Request&, httplib::Response& res) {
        std::string error;
        if (server.store().ready(error)) {
            res.set_content("ready\n", "text/plain");
        } else {
            res.status = 503;
            res.set_content("not ready: " + error + "\n", "text/plain");
        }
    });
}

// --- CORS ------------------------------------------------------------------------------------

bool isCorsOrigin(const std::string& origin) {
    std::string rest;
    if (origin.rfind("https://", 0) == 0)
        rest = origin.substr(8);
    else if (origin.rfind("http://", 0) == 0)
        rest = origin.substr(7);
    else
        return false;
    if (rest.empty() || rest.size() > 253) return false;
    for (char c : rest) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                        c == '[' || c == ']';
        if (!ok) return false;  // upper case, a path, a wildcard, user info
    }
    return true;
}

void addCorsRoutes(Collector& server, const std::vector<std::string>& origins) {
    // Browsers compare the origin exactly, so do we: no patterns, no "*".
    auto listed = [origins](const std::string& origin) {
        return !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
    };
    server.http().Options("/c/", [listed](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        res.set_header("Vary", "Origin");
        if (!listed(origin) || req.get_header_value("Access-Control-Request-Method") != "POST") {
            res.status = 403;
            return;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers",
                       std::string("Content-Type, ") + kTrakkDeviceHeader + ", " + kTrakkRecordsHeader);
        res.set_header("Access-Control-Max-Age", "600");
    });
    server.http().set_post_routing_handler([listed](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST" || req.path != "/c/") return;
        const std::string origin = req.get_header_value("Origin");
        if (!listed(origin)) return;
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
    });
}

// --- waiting for the database ----------------------------------------------------------------

bool waitForStore(const std::string& spec, std::chrono::milliseconds maxWait, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + maxWait;
    std::chrono::milliseconds pause(250);
    for (int attempt = 1;; ++attempt) {
        error.clear();
        std::unique_ptr<Store> store = openStore(spec, error);
        if (store && store->ready(error)) {
            if (attempt > 1) eng::logInfo("collector: the store answers (try %d)", attempt);
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const auto wait = std::min(pause, left);
        eng::logWarn("collector: the store does not answer yet (%s); trying again in %.2f s", error.c_str(),
                     static_cast<double>(wait.count()) / 1000.0);
        std::this_thread::sleep_for(wait);
        pause = std::min(pause * 2, std::chrono::milliseconds(8000));
    }
}

// --- counts a minute -------------------------------------------------------------------------

MinuteCounts::MinuteCounts(const Collector& server, std::chrono::milliseconds period)
    : server_(server), period_(period), thread_([this] { run(); }) {}

MinuteCounts::~MinuteCounts() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void MinuteCounts::run() {
    long long packets = 0, stored = 0, duplicates = 0, rejected = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, period_, [this] { return stop_; })) {
        const long long p = server_.acceptedPackets(), s = server_.storedRecords(), d = server_.duplicateRecords(),
                        r = server_.rejectedPackets();
        if (p != packets || r != rejected) {
            eng::logInfo("collector: in the last %lld s %lld packets, %lld records stored, %lld duplicates, "
                         "%lld packets refused",
                         static_cast<long long>(period_.count() / 1000), p - packets, s - stored, d - duplicates,
                         r - rejected);
        }
        packets = p;
        stored = s;
        duplicates = d;
        rejected = r;
    }
}

// --- stopping on a signal --------------------------------------------------------------------

StopOnSignal::StopOnSignal(Collector& server, std::chrono::milliseconds drainLimit)
    : server_(server), drainLimit_(drainLimit) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this, set] {
        // A timed wait, so that the destructor can end this thread when no signal came.
        const timespec tick{0, 200 * 1000 * 1000};
        int sig = -1;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (served_) return;
            }
            sig = sigtimedwait(&set, nullptr, &tick);
            if (sig > 0) break;
        }
        signal_.store(sig);
        eng::logInfo("collector: %s: stopping; requests in flight may take %.1f s", strsignal(sig),
                     static_cast<double>(drainLimit_.count()) / 1000.0);
        // A signal that comes before the server loop runs would find nothing to stop: wait
        // for the loop (or the end of serve()), then stop it once.
        const auto deadline = std::chrono::steady_clock::now() + drainLimit_;
        std::unique_lock<std::mutex> lock(mutex_);
        bool stopped = false;
        while (!served_ && std::chrono::steady_clock::now() < deadline) {
            if (!stopped && server_.http().is_running()) {
                lock.unlock();
                server_.stop();
                lock.lock();
                stopped = true;
            }
            drained_.wait_for(lock, std::chrono::milliseconds(20), [this] { return served_; });
        }
        if (!served_) {
            eng::logError("collector: requests still in flight after %.1f s; exiting without them",
                          static_cast<double>(drainLimit_.count()) / 1000.0);
            std::_Exit(0);
        }
    });
}

void StopOnSignal::served() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        served_ = true;
    }
    drained_.notify_all();
}

StopOnSignal::~StopOnSignal() {
    served();
    thread_.join();
}

}  // namespace collector
