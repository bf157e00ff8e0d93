// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/ReporterBase.h"

#include <cstdio>
#include <ctime>

#include "Report/KTrakkWarper.h"
#include "engine/base/Log.h"

// uptime is the system clock at construction, while player_time prefers the host's clock, so the
// two can differ.
ReporterBase::ReporterBase(const std::string& tableName) : tableName_(tableName) {
    set("uptime", static_cast<long long>(std::time(nullptr)));
    set("player_time", KTrakkWarper::getPlayDate());
    set("use_nun", std::string());
    set("network", KTrakkWarper::getNetWork());
}

std::string ReporterBase::getData() const {
    eng::logDebug("tableName  %s", tableName_.c_str());
    std::string out;
    // The map iterates in key order, not in the order of the set calls: a begin row starts with
    // coin_num=0&dead_site=0.
    for (const auto& [key, value] : values_) {
        eng::logDebug("key: %s, value: %s", key.c_str(), value.c_str());
        if (!out.empty()) out += "&";
        out += key + "=" + value;
    }
    return out;
}

GameBeginReporter::GameBeginReporter(const KPlayerBeginInfo& info) : ReporterBase("noteblitz2_player") {
    set("max_level", info.maxLevel);
    set("level_id", info.levelId);
    set("pass_record", info.hasStarredRecord ? 1 : 2);
    set("play_result", 0);
    set("socre_type", 0);
    set("level_score", 0);
    set("dead_tile", 0);
    set("dead_site", 0);
    set("level_time1", 0);
    set("level_star", 0);
    set("level_coin1", 0);
    set("star_num", info.totalStar);
    set("coin_num", 0);
    set("max_score", 0);
    set("max_star", 0);
}

// play_result is 1 from one star up, else 2. Battle time is cut to whole seconds: 61999 ms gives
// 61. A best of 500 and a score of 620 report max_score 620.
GameEndReporter::GameEndReporter(const KPlayerEndInfo& info, int gameEndAction)
    : ReporterBase("noteblitz2_player") {
    set("max_level", info.maxLevel);
    set("level_id", info.level);
    set("pass_record", 0);
    set("play_result", info.stars < 1 ? 2 : 1);
    set("socre_type", gameEndAction);
    set("level_score", info.score);
    set("dead_tile", info.lastKind);
    set("dead_site", info.positionCode);
    set("level_time1", info.battleTimeMs / 1000);
    set("level_star", info.stars);
    set("level_coin1", info.level);
    set("star_num", info.totalStar);
    set("coin_num", 0);
    set("max_score", info.bestScore > info.score ? info.bestScore : info.score);
    set("max_star", info.bestStars);
}

void noteblitz2_mixerror::setData(const std::array<std::string, 10>& texts) {
    // Paired with the texts by index, so this order must match the caller's.
    static const char* const keys[10] = {"error",    "errdetail", "device",  "display", "product",
                                         "matchcfg", "mixgap",    "mixrate", "mixfill", "mixahead"};
    for (size_t i = 0; i < 10; ++i) set(keys[i], texts[i]);
}
