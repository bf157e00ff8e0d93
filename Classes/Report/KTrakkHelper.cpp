// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkHelper.h"

#include <algorithm>
#include <vector>

#include "Report/KFunction.h"
#include "Report/KTrakkClient.h"
#include "Report/KTrakkHost.h"
#include "Report/KTrakkReporter.h"
#include "engine/network/HttpClient.h"

// ---------------------------------------------------------------------------------------
// Wrappers: they refuse null arguments so the client never sees them.

KTrakkClientWrapper::KTrakkClientWrapper() : client_(new KTrakkClient()) {}
KTrakkClientWrapper::~KTrakkClientWrapper() {
    client_->Release();
}

bool KTrakkClientWrapper::initializeWithKTrakkPath(const char* path) {
    return path && client_->Initialize(path);
}

bool KTrakkClientWrapper::setTableName(const char* name) {
    if (!name) return false;
    client_->SetTableName(name);
    return true;
}

bool KTrakkClientWrapper::addInfo(const char* text) {
    return text && client_->AddInfo(text);
}
bool KTrakkClientWrapper::addInt(const char* name, int value) {
    return name && client_->AddInt(name, value);
}
bool KTrakkClientWrapper::addString(const char* name, const char* text) {
    return name && text && client_->AddString(name, text);
}
// No length is passed in, so the caller's buffer must hold at least 32 readable bytes.
bool KTrakkClientWrapper::addBinary(const char* name, const uint8_t* bytes32) {
    return name && bytes32 && client_->AddBinary(name, bytes32, 32);
}
bool KTrakkClientWrapper::writeCache() {
    return client_->WriteCache();
}
const uint8_t* KTrakkClientWrapper::GetStream() {
    return client_->GetStream();
}
int KTrakkClientWrapper::GetSize() {
    return client_->GetSize();
}

KTrakkReporterWrapper::KTrakkReporterWrapper() : reporter_(new KTrakkReporter()) {}
KTrakkReporterWrapper::~KTrakkReporterWrapper() {
    // Release deletes the reporter, so the pointer must not be used or deleted afterwards.
    reporter_->Release();
}

bool KTrakkReporterWrapper::initialize() {
    return reporter_->InitializeWithPath(KTrakkFile::getResPath().c_str());
}
bool KTrakkReporterWrapper::reportCacheWithTableName(const char* table) {
    return reporter_->ReportCache(table);  // none: every cached table
}
bool KTrakkReporterWrapper::reportTest() {
    return reporter_->Report();
}
bool KTrakkReporterWrapper::AddStream(const uint8_t* bytes, int length) {
    return reporter_->AddStream(bytes, length);
}

// ---------------------------------------------------------------------------------------
// Request

bool KTrakkHelper::initialize() {
    std::string res = KTrakkFile::getResPath();
    KFunction::SetModulePath(res.c_str());
    client_ = std::make_unique<KTrakkClientWrapper>();
    reporter_ = std::make_unique<KTrakkReporterWrapper>();
    // Both calls run before the results are combined, so a failed client does not keep the
    // reporter from being set up.
    bool clientOk = client_->initializeWithKTrakkPath(res.c_str());
    bool reporterOk = reporter_->initialize();
    return clientOk && reporterOk;
}

// Call it after initialize: before that there is no client, and only the name used by reportNow
// would be kept.
void KTrakkHelper::setTableName(const char* name) {
    tableName_ = name ? name : "";
    if (client_) client_->setTableName(name);
}

bool KTrakkHelper::addInt(const char* name, int value) {
    return client_ && client_->addInt(name, value);
}
bool KTrakkHelper::addString(const char* name, const char* text) {
    return client_ && client_->addString(name, text);
}
bool KTrakkHelper::addInfo(const char* text) {
    return client_ && client_->addInfo(text);
}
bool KTrakkHelper::addBinary(const char* name, const uint8_t* bytes32) {
    return client_ && client_->addBinary(name, bytes32);
}
bool KTrakkHelper::writeCache() {
    return client_ && client_->writeCache();
}
bool KTrakkHelper::reportNow() {
    // c_str() is never null, so an unset name is looked up as "" and does not turn into an upload
    // of every table.
    return reporter_ && reporter_->reportCacheWithTableName(tableName_.c_str());
}
bool KTrakkHelper::reportAll() {
    return reporter_ && reporter_->reportCacheWithTableName(nullptr);
}
bool KTrakkHelper::reportTest() {
    return reporter_ && reporter_->reportTest();
}

std::string KTrakkHelper::lastCacheFile() const {
    return client_ ? client_->client()->GetLastCacheFile() : std::string();
}

// ---------------------------------------------------------------------------------------
// Worker

InnerQueue::InnerQueue() : worker_([this] { run(); }) {}

InnerQueue::~InnerQueue() {
    stop();
}

// Must not run on the worker itself, because it joins it. A second call finds nothing to join and
// only repeats the clean-up. stop_ is never reset, so a stopped queue takes no more requests.
void InnerQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // Set under the lock so that the worker cannot test its wait condition, miss the
        // notification and then sleep through the stop.
        stop_ = true;
    }
    wake_.notify_all();
    // A worker inside its 10-second pause or an upload leaves it now; the upload's files stay
    // cached, so cutting it short loses nothing.
    KTrakkReporter::AbortPauses(true);
    eng::HttpClient::abortPerforms(true);
    if (worker_.joinable()) worker_.join();
    // Lowered only after the join; earlier, the worker could enter another full pause while stop
    // is waiting for it.
    eng::HttpClient::abortPerforms(false);
    KTrakkReporter::AbortPauses(false);
    std::lock_guard<std::mutex> lock(listMutex_);
    pending_.clear();
    busy_ = false;
    idle_.notify_all();
}

void InnerQueue::add(std::unique_ptr<KTrakkHelper> request) {
    if (!request) return;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        if (stop_) return;
        pending_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void InnerQueue::waitIdle() {
    std::unique_lock<std::mutex> lock(listMutex_);
    // busy_ covers the batch already swapped out: while the worker handles three taken requests,
    // pending_ is empty but the work is not finished.
    idle_.wait(lock, [this] { return stop_ || (pending_.empty() && !busy_); });
}

void InnerQueue::run() {
    for (;;) {
        std::deque<std::unique_ptr<KTrakkHelper>> taken;
        {
            std::unique_lock<std::mutex> lock(listMutex_);
            busy_ = false;
            if (pending_.empty()) idle_.notify_all();
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (stop_) return;
            taken.swap(pending_);
            busy_ = true;
        }
        // Each record of the batch was cached before its request was added, so one upload per
        // table carries them all; the first batch's sweep of the whole cache carries every one.
        // Switched off after these were queued: their records stay cached, unsent.
        if (!KTrakkReportsAllowed()) continue;
        std::vector<std::string> done;
        if (!sweptCache_ && !taken.empty()) {
            sweptCache_ = true;
            taken.front()->reportAll();
            for (auto& request : taken) done.push_back(request->tableName());
        }
        for (auto& request : taken) {
            if (std::find(done.begin(), done.end(), request->tableName()) == done.end()) {
                done.push_back(request->tableName());
                request->reportNow();
            }
            request.reset();  // nothing uses the client or the reporter after the upload
        }
    }
}
