// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Builders of the game's report rows. Each turns plain values into the key=value&... text the
// cache client reads. The game-side caller extracts those values from its own records
// (level info, level record, profile), which keeps this library free of game types.

#include <array>
#include <map>
#include <string>

class ReporterBase {
public:
    explicit ReporterBase(const std::string& tableName);  // adds uptime, player_time, use_nun, network
    virtual ~ReporterBase() = default;

    const std::string& getTableName() const { return tableName_; }
    static std::string getNumberStr(long long value) { return std::to_string(value); }
    // key=value pairs joined by '&'; also logs the table and prints each pair to stdout.
    std::string getData() const;
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    void set(const std::string& key, long long value) { values_[key] = getNumberStr(value); }
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::string tableName_;
    std::map<std::string, std::string> values_;
};

// What a level start reports, taken from the level's definition and the profile.
struct KPlayerBeginInfo {
    int maxLevel = 0;  // highest unlocked level
    int levelId = 0;
    bool hasStarredRecord = false;  // the profile holds a record of this level with stars > 0
    int totalStar = 0;
};

// What a level end reports, taken from the level record and the battle.
struct KPlayerEndInfo {
    int maxLevel = 0;
    int level = 0;
    int score = 0;
    int bestScore = 0;
    int stars = 0;
    int bestStars = 0;
    int lastKind = 0;  // the kind of the last row touched
    int positionCode = 0;
    long long battleTimeMs = 0;
    int totalStar = 0;
};

class GameBeginReporter : public ReporterBase {
public:
    explicit GameBeginReporter(const KPlayerBeginInfo& info);
};

class GameEndReporter : public ReporterBase {
public:
    GameEndReporter(const KPlayerEndInfo& info, int gameEndAction);
};

// The audio set-up outcome row; the ten texts in the mixer's field order.
class noteblitz2_mixerror : public ReporterBase {
public:
    noteblitz2_mixerror() : ReporterBase("noteblitz2_mixerror") {}
    void setData(const std::array<std::string, 10>& texts);
};
