// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One report request and the worker that processes requests in order. A request is built on
// the caller's thread and touched only by the worker once added.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class KTrakkClient;
class KTrakkReporter;

class KTrakkClientWrapper {
public:
    KTrakkClientWrapper();
    ~KTrakkClientWrapper();
    KTrakkClientWrapper(const KTrakkClientWrapper&) = delete;
    KTrakkClientWrapper& operator=(const KTrakkClientWrapper&) = delete;

    bool initializeWithKTrakkPath(const char* path);
    bool setTableName(const char* name);
    bool addInfo(const char* text);
    bool addInt(const char* name, int value);
    bool addString(const char* name, const char* text);
    bool addBinary(const char* name, const uint8_t* bytes32);  // always 32 bytes
    bool writeCache();
    const uint8_t* GetStream();
    int GetSize();
    KTrakkClient* client() { return client_; }

private:
    KTrakkClient* client_;
};

class KTrakkReporterWrapper {
public:
    KTrakkReporterWrapper();
    ~KTrakkReporterWrapper();
    KTrakkReporterWrapper(const KTrakkReporterWrapper&) = delete;
    KTrakkReporterWrapper& operator=(const KTrakkReporterWrapper&) = delete;

    bool initialize();
    bool reportCacheWithTableName(const char* table);
    bool reportTest();
    bool AddStream(const uint8_t* bytes, int length);
    bool IsFileOutofdate(const char* /*file*/) { return false; }

private:
    KTrakkReporter* reporter_;
};

class KTrakkHelper {
public:
    bool initialize();
    void setTableName(const char* name);
    bool addInt(const char* name, int value);
    bool addString(const char* name, const char* text);
    bool addInfo(const char* text);
    bool addBinary(const char* name, const uint8_t* bytes32);
    bool writeCache();
    bool reportNow();
    bool reportAll();  // every cached table, not only this request's
    bool reportTest();
    const std::string& tableName() const { return tableName_; }
    // The cache file the last writeCache produced (full path), "" when it failed.
    std::string lastCacheFile() const;

private:
    std::unique_ptr<KTrakkClientWrapper> client_;
    std::unique_ptr<KTrakkReporterWrapper> reporter_;
    std::string tableName_;
};

// The upload worker. A request reaches it with its record already in the cache, so the
// worker reads cache files and never holds a record of its own: stopping it drops only
// uploads not yet made, and their files wait in the cache for the next start. The first
// batch of a process uploads every cached table, so records left by an earlier run go out
// even when their table is not reported again.
class InnerQueue {
public:
    InnerQueue();   // starts the worker
    ~InnerQueue();  // stops and joins it; uploads not yet made are left to the next start
    InnerQueue(const InnerQueue&) = delete;
    InnerQueue& operator=(const InnerQueue&) = delete;

    void add(std::unique_ptr<KTrakkHelper> request);  // any thread
    // Blocks until every request added so far has been processed (tools, tests, shutdown).
    void waitIdle();
    void stop();

private:
    void run();

    std::mutex listMutex_;  // guards pending_, busy_ and stop_; never held while processing
    std::deque<std::unique_ptr<KTrakkHelper>> pending_;
    bool busy_ = false;
    bool stop_ = false;
    bool sweptCache_ = false;  // worker only: the whole cache has been uploaded once
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread worker_;
};
