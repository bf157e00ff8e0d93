// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The report collector: an HTTP server that takes upload packets at "/c/", checks their head,
// splits the records by the format file, stores them and answers "[common]" / "result=1".
// A record whose idempotency key (the sender's device and the record's cache file name, sent
// as headers beside the packet) is already stored is not stored again, and the packet is
// still answered result=1: its first reply was lost, and the sender may now delete it.
// Its reply modes let tests see how the game copes with a server that refuses, fails,
// answers nonsense or never answers.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Report/KDataFormat.h"
#include "tools/collector/CollectorStore.h"

namespace httplib {
class Server;
}

namespace collector {

enum class ReplyMode { Ok, Result0, Status500, Garbage, Hang };
bool parseReplyMode(const std::string& text, ReplyMode& mode);

struct Options {
    std::string host = "127.0.0.1";
    int port = 8790;                      // 0: any free port
    std::string dbPath = "collector.db";  // a store spec: "sqlite:FILE", "postgresql://...", or a file
    std::string formatPath;               // kfmt.dat
    int product = -1;                     // expected product id; < 0 accepts any
    ReplyMode mode = ReplyMode::Ok;
};

// Group commit: the server's threads hand their packets to one committer, which stores every
// packet waiting at that moment in one transaction. Under load one sync of the database's log
// then serves many packets; alone, a packet waits for nothing.
class Committer {
public:
    explicit Committer(Store& store);
    ~Committer();  // stores what is queued, then ends
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;
    void store(PacketJob& job);  // blocks until the job's transaction has ended; any thread

private:
    void run();

    Store& store_;
    std::mutex mutex_;  // guards queue_, done_ and stop_
    std::condition_variable wake_, finished_;
    std::deque<PacketJob*> queue_;
    std::set<PacketJob*> done_;
    bool stop_ = false;
    std::thread thread_;
};

class Collector {
public:
    Collector();
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // Loads the format, opens the database and binds; false with a message on any failure.
    bool init(const Options& options, std::string& error);
    int port() const { return port_; }
    void start();  // serves on a background thread
    void serve();  // serves on this thread until stop
    void stop();   // also safe from a signal handler of the serving process

    void setMode(ReplyMode mode) { mode_.store(mode); }
    // For routes beside /c/ (health, CORS); add them before start() or serve().
    httplib::Server& http() { return *server_; }
    Store& store() { return *store_; }
    int acceptedPackets() const { return accepted_.load(); }
    int rejectedPackets() const { return rejected_.load(); }
    long long storedRecords() const { return stored_.load(); }
    long long duplicateRecords() const { return duplicates_.load(); }

    // Checks and stores one packet. The headers are the idempotency headers as received
    // ("" when absent). Unavailable: the store cannot take it now.
    StoreFailure handlePacket(const std::string& body, const std::string& deviceHeader,
                              const std::string& recordsHeader, std::string& error);

private:
    Options options_;
    KDataFormat format_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Committer> committer_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    int listenSocket_ = -1;   // set when the server binds
    std::atomic<ReplyMode> mode_{ReplyMode::Ok};
    std::atomic<int> accepted_{0};
    std::atomic<int> rejected_{0};
    std::atomic<long long> stored_{0};
    std::atomic<long long> duplicates_{0};
    std::atomic<bool> stopping_{false};
};

bool loadFormatFile(const std::string& path, KDataFormat& format, std::string& error);
// Splits and checks the idempotency headers; false when they are malformed.
bool parseKeyHeaders(const std::string& device, const std::string& records, PacketKeys& keys,
                     std::string& error);

}  // namespace collector
