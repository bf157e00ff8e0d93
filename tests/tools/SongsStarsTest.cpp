// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The level table against the songs, played by the simulator's bot: a player who plays every
// level in order reaches its three stars within three minutes of battle, and a player who
// misses early earns nothing.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMaxSeconds = "180";

struct Outcome {
    int status = -1;
    int stars = -1;
    int innings = -1;
    double clock = -1;
    std::string raw;
};

Outcome simulate(const fs::path& home, int level, const std::string& bot) {
    tooltest::ToolRun run = tooltest::runTool({"simulate", "--res", NB_DEFAULT_ASSETS_DIR, "--home", home.string(),
                                               "--level", std::to_string(level), "--bot", bot, "--max-seconds",
                                               kMaxSeconds});
    Outcome o;
    o.status = run.status;
    // The JSON lists every note; its head and the end of the log are what a failure needs.
    o.raw = run.out.substr(0, 300) + "\n" + (run.err.size() > 1500 ? run.err.substr(run.err.size() - 1500) : run.err);
    rapidjson::Document doc;
    doc.Parse(run.out.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("stars")) return o;
    o.stars = doc["stars"].GetInt();
    o.innings = doc["innings"].GetInt();
    o.clock = doc["clock"].GetDouble();
    return o;
}

fs::path freshHome(const char* tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string("nb-stars-") + tag + "-XXXXXX")).string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

TEST(ShippedLevels, APerfectPlayerReachesThreeStarsOnEveryLevelInOrder) {
    fs::path home = freshHome("perfect");
    std::vector<int> levels;
    for (int i = 1; i <= 20; ++i) levels.push_back(i);
    levels.push_back(999);
    // One home for the whole run: each level is unlocked by the one before, as for a player.
    for (int level : levels) {
        Outcome o = simulate(home, level, "perfect");
        ASSERT_EQ(o.status, 0) << "level " << level << ": " << o.raw;
        EXPECT_EQ(o.stars, 3) << "level " << level << " (innings " << o.innings << ", clock " << o.clock << ")";
    }
    fs::remove_all(home);
}

TEST(ShippedLevels, AnEarlyMissEarnsNoStar) {
    for (int level : {1, 10, 20}) {
        fs::path home = freshHome("miss");
        // Unlock the level the honest way, then miss its third row.
        for (int before = 1; before < level; ++before) ASSERT_EQ(simulate(home, before, "perfect").status, 0);
        Outcome o = simulate(home, level, "miss:3");
        ASSERT_EQ(o.status, 0) << "level " << level << ": " << o.raw;
        EXPECT_EQ(o.stars, 0) << "level " << level << " (innings " << o.innings << ")";
        EXPECT_LT(o.clock, 30.0) << "level " << level << ": the miss ends the battle early";
        fs::remove_all(home);
    }
}

}  // namespace
