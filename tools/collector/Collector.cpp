// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/collector/Collector.h"

#include "engine/platform/FileUtil.h"
#include "tools/collector/ConnectionPool.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "Report/KPacketReader.h"
#include "engine/base/Log.h"

namespace collector {

// The match is exact, so "OK" is refused; on false, mode keeps its old value.
bool parseReplyMode(const std::string& text, ReplyMode& mode) {
    if (text == "ok")
        mode = ReplyMode::Ok;
    else if (text == "result0")
        mode = ReplyMode::Result0;
    else if (text == "500")
        mode = ReplyMode::Status500;
    else if (text == "garbage")
        mode = ReplyMode::Garbage;
    else if (text == "hang")
        mode = ReplyMode::Hang;
    else
        return false;
    return true;
}

bool loadFormatFile(const std::string& path, KDataFormat& format, std::string& error) {
    // A pipe or /dev/zero given as the format file must give an error, not a hang or a heap
    // that grows until the machine gives out.
    std::string text;
    if (eng::readRegularFile(path, eng::kReportFileLimit, text, &error) != eng::FileReadStatus::Ok) {
        error = "format file " + error;
        return false;
    }
    if (!format.Parse(text.data(), text.size()) || format.GetTableCount() == 0) {
        error = "bad report format in " + path;
        return false;
    }
    return true;
}

// The thread may enter run() at once, so thread_ has to stay the last member in the class: members
// are built in declaration order, and run() uses the ones before it.
Committer::Committer(Store& store) : store_(store), thread_([this] { run(); }) {}

Committer::~Committer() {
    {
        // Setting the flag under the mutex keeps run() from missing the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Committer::store(PacketJob& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) {
        job.failure = StoreFailure::Unavailable;
        job.error = "collector stopping";
        return;
    }
    // The queue holds a bare pointer to the caller's job, which stays valid because this call does
    // not return until the job is done.
    queue_.push_back(&job);
    wake_.notify_one();
    // Each batch wakes all waiters, and each looks for its own address. That address must be
    // erased afterwards, or a later job at the same place on the stack would seem finished before
    // it was stored.
    finished_.wait(lock, [&] { return done_.count(&job) > 0; });
    done_.erase(&job);
}

void Committer::run() {
    // Enough packets for one sync to pay off, few enough that one bad batch costs little.
    constexpr size_t kMaxBatch = 64;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Stopping does not end the loop while jobs wait: with 100 queued, batches of 64 and 36
        // are still stored before the thread returns.
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to store
        std::vector<PacketJob*> batch;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(queue_.front());
            queue_.pop_front();
        }
        // With the mutex free during the transaction, new packets can queue up and form the next
        // batch.
        lock.unlock();
        store_.storePackets(batch);
        lock.lock();
        for (PacketJob* job : batch) done_.insert(job);
        finished_.notify_all();
    }
}

Collector::Collector() : server_(std::make_unique<httplib::Server>()) {}

Collector::~Collector() {
    stop();
    committer_.reset();  // after the server: no handler waits on it any more
}

bool Collector::init(const Options& options, std::string& error) {
    options_ = options;
    mode_.store(options.mode);
    if (!loadFormatFile(options.formatPath, format_, error)) return false;
    store_ = openStore(options.dbPath, error);
    if (!store_ || !store_->prepare(format_, error)) return false;
    committer_ = std::make_unique<Committer>(*store_);
    // Idle and slow connections must not starve healthy senders (see ConnectionPool.h).
    configureConnections(*server_);
    // No packet is larger than its 16-bit length field allows.
    server_->set_payload_max_length(kTrakkPacketMaxSize);
    // Rebinding right after a restart must not fail on the earlier connections' TIME_WAIT
    // sockets; SO_REUSEPORT stays off, so a second collector cannot share the port unseen.
    // A reply goes out as head and body; without this the body waits for the peer's delayed ACK.
    server_->set_tcp_nodelay(true);
    server_->set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    server_->Post("/c/", [this](const httplib::Request& req, httplib::Response& res) {
        ReplyMode mode = mode_.load();
        if (mode == ReplyMode::Hang) {
            // Polls rather than waits on a condition so that a signal handler can end it.
            for (int i = 0; i < 2400 && !stopping_.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.status = 503;
            return;
        }
        if (mode == ReplyMode::Status500) {
            res.status = 500;
            res.set_content("internal error", "text/plain");
            return;
        }
        if (mode == ReplyMode::Garbage) {
            res.set_content(std::string("\x01\xfe result=1 <html>", 18), "application/octet-stream");
            return;
        }
        if (mode == ReplyMode::Result0) {
            res.set_content("[common]\nresult=0\n", "text/plain");
            return;
        }
        std::string why;
        StoreFailure f = handlePacket(req.body, req.get_header_value(kTrakkDeviceHeader),
                                      req.get_header_value(kTrakkRecordsHeader), why);
        if (f != StoreFailure::None) {
            eng::logError("collector: packet of %zu bytes %s: %s", req.body.size(),
                          f == StoreFailure::Unavailable ? "not stored now" : "rejected", why.c_str());
            res.status = f == StoreFailure::Unavailable ? 503 : 400;
            res.set_content("[common]\nresult=0\n", "text/plain");
            return;
        }
        res.set_content("[common]\nresult=1\n", "text/plain");
    });
    if (options.port == 0) {
        port_ = server_->bind_to_any_port(options.host);
        if (port_ <= 0) {
            error = "cannot bind " + options.host;
            return false;
        }
    } else {
        if (!server_->bind_to_port(options.host, options.port)) {
            error = "cannot bind " + options.host + ":" + std::to_string(options.port);
            return false;
        }
        port_ = options.port;
    }
    raiseListenBacklog(listenSocket_);
    return true;
}

bool parseKeyHeaders(const std::string& device, const std::string& records, PacketKeys& keys,
                     std::string& error) {
    keys = PacketKeys();
    if (records.empty()) return true;
    // Names without a device would be keyed "/name", shared by every sender that leaves the
    // device out: one's record would pass for another's already stored and be dropped.
    if (device.empty()) {
        error = "the packet names its records but no device";
        return false;
    }
    if (device.size() > 256) {
        error = "device header too long";
        return false;
    }
    for (unsigned char c : device) {
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '-' || c == '%')) {
            error = "device header holds a character outside its encoding";
            return false;
        }
    }
    keys.device = device;
    static const std::regex name("[0-9]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\\.ich");
    std::istringstream in(records);
    for (std::string n; in >> n;) {
        if (n.size() > 80 || !std::regex_match(n, name)) {
            error = "record key " + n.substr(0, 80) + " is not a cache file name";
            return false;
        }
        keys.names.push_back(n);
    }
    return true;
}

StoreFailure Collector::handlePacket(const std::string& body, const std::string& deviceHeader,
                                     const std::string& recordsHeader, std::string& error) {
    KPacketHead head;
    std::vector<KRecord> records;
    PacketKeys keys;
    StoreOutcome outcome;
    // A failed split or header check skips the block and leaves this value, so such a packet never
    // reaches the committer.
    StoreFailure f = StoreFailure::Rejected;
    if (KSplitPacket(format_, reinterpret_cast<const uint8_t*>(body.data()), body.size(), options_.product,
                     head, records, error) &&
        parseKeyHeaders(deviceHeader, recordsHeader, keys, error)) {
        PacketJob job;
        job.records = &records;
        job.keys = &keys;
        committer_->store(job);
        f = job.failure;
        outcome = job.outcome;
        error = job.error;
    }
    if (f != StoreFailure::None) {
        rejected_.fetch_add(1);
        return f;
    }
    accepted_.fetch_add(1);
    stored_.fetch_add(outcome.stored);
    duplicates_.fetch_add(outcome.duplicates);
    eng::log(eng::LogLevel::Debug, "collector: stored %d records, %d already stored", outcome.stored,
             outcome.duplicates);
    return StoreFailure::None;
}

void Collector::start() {
    // The wait below lets a caller send a request as soon as start() returns.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running() && thread_.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Collector::serve() {
    server_->listen_after_bind();
}

void Collector::stop() {
    // Set before the server is stopped, so a handler in Hang mode leaves its loop within about 50
    // ms instead of holding up the join.
    stopping_.store(true);
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace collector
