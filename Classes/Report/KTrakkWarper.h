// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The game's report calls. Each builds its record on the calling thread and writes it to the
// report cache (atomically, synced) before returning, then queues an upload of its table for
// the one reporting worker. Callers learn nothing of the outcome; a record whose call has
// returned survives an exit or a kill and is uploaded by this run or a later one.
//
// Thread contract: report calls come from the main thread and the mixer's thread; each costs
// one small synced file write there. The first call loads the data files and asks for the
// device values on its thread.

#include <memory>
#include <string>

#include "Report/KTrakkHelper.h"
#include "Report/ReporterBase.h"

class KTrakkWarper {
public:
    KTrakkWarper();
    ~KTrakkWarper();
    bool Initialize();

    void reportTest() {}
    void reportGameBegin(const KPlayerBeginInfo& info);
    void reportGameEnd(const KPlayerEndInfo& record, int gameEndAction);
    void reportData(const char* table, const char* info, bool flag);
    void reportTime(bool firstFlag, bool secondFlag, int installTime, int source);

    static int getNetWork();
    static int getNetWorkStatus();
    static std::string getPlayDate();
    static std::string formatPlayDate(long long seconds);  // local time, "2015-03-07 9:5:3"

    // Blocks until every queued request has been processed (the report tool, tests).
    void waitIdle() { queue_->waitIdle(); }

private:
    void queue(const char* table, const std::string& info);
    void submit(std::unique_ptr<KTrakkHelper> request);

    std::unique_ptr<InnerQueue> queue_;
};
