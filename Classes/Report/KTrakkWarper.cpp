// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkWarper.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "Report/KSingleton.h"
#include "Report/KTrakkHost.h"
#include "engine/network/HttpClient.h"

namespace {
void stopReportingWorker() {
    // Runs at exit before any reporting singleton is destroyed (see KSingletonBeforeExit) and
    // before the transfer library cleans up after itself: an upload in flight is cut short
    // (its record stays cached for the next run) and the worker is joined.
    eng::HttpClient::abortPerforms(true);
    KSingleton<KTrakkWarper>::Reset();
}
}  // namespace

KTrakkWarper::KTrakkWarper() : queue_(std::make_unique<InnerQueue>()) {}

KTrakkWarper::~KTrakkWarper() {
    queue_->stop();
}

bool KTrakkWarper::Initialize() {
    KSingletonBeforeExit().store(&stopReportingWorker);
    // The transfer library registers its exit-time clean-up when it is set up; set up before
    // the stop is registered, it is cleaned up after the stop, not under a running upload.
    eng::HttpClient::initGlobal();
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&stopReportingWorker); });
    return true;
}

int KTrakkWarper::getNetWork() {
    return std::atoi(KTrakkHostText(KTrakkHostHooks().getNetWork).c_str());
}

int KTrakkWarper::getNetWorkStatus() {
    int n = getNetWork();
    if (n == 1 || n == 2) return 1;
    return n == 3 ? 2 : 0;
}

std::string KTrakkWarper::formatPlayDate(long long seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %d:%d:%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string KTrakkWarper::getPlayDate() {
    const auto& clock = KTrakkHostHooks().getGameSecond;
    return formatPlayDate(clock ? static_cast<long long>(clock())
                                : static_cast<long long>(std::time(nullptr)));
}

void KTrakkWarper::queue(const char* table, const std::string& info) {
    if (!KTrakkReportsAllowed()) return;
    auto request = std::make_unique<KTrakkHelper>();
    request->initialize();
    request->setTableName(table);
    request->addInfo(info.c_str());
    submit(std::move(request));
}

void KTrakkWarper::submit(std::unique_ptr<KTrakkHelper> request) {
    // Without the player's yes a record is neither kept nor sent: a later yes covers what is
    // played from then on, not what was played before it.
    if (!KTrakkReportsAllowed()) return;
    // The record reaches the disk here, on the caller's thread, before the call returns: a
    // kill or an exit from now on cannot lose it, whatever the worker is doing. The worker
    // only ever uploads what the cache already holds.
    request->writeCache();
    queue_->add(std::move(request));
}

void KTrakkWarper::reportGameBegin(const KPlayerBeginInfo& info) {
    GameBeginReporter r(info);
    queue(r.getTableName().c_str(), r.getData());
}

void KTrakkWarper::reportGameEnd(const KPlayerEndInfo& record, int gameEndAction) {
    GameEndReporter r(record, gameEndAction);
    queue(r.getTableName().c_str(), r.getData());
}

void KTrakkWarper::reportData(const char* table, const char* info, bool /*flag*/) {
    if (!table || !info) return;
    queue(table, info);
}

void KTrakkWarper::reportTime(bool firstFlag, bool secondFlag, int installTime, int source) {
    if (!KTrakkReportsAllowed()) return;
    int now = static_cast<int>(std::time(nullptr));
    auto request = std::make_unique<KTrakkHelper>();
    request->initialize();
    request->setTableName("noteblitz2_gameshow");
    request->addInt("uptime", now);
    request->addInt("firstplay", firstFlag ? 1 : 2);
    request->addInt("firstplay2", secondFlag ? 1 : 2);
    request->addInt("starttime", now);
    request->addInt("network", getNetWork());
    request->addInt("installtime", installTime);
    request->addString("player_time", getPlayDate().c_str());
    request->addInt("source", source);
    request->addString("use_nun", KTrakkHostText(KTrakkHostHooks().getPhoneNumber).c_str());
    submit(std::move(request));
}
