// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The game in the headless host: a scripted tap on the title screen reaches the home state,
// the first run stores the first-start date and install time, a run on a later day is a new
// day; a tap on the first level starts its battle, and a song left unplayed ends on the
// failure screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Game/Engine/GameClient.h"
#include "engine/render/Image.h"
#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1;
    std::string output;
};

GameRun runGame(const std::string& args) {
    GameRun r;
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NB_HOST_PATH) + " --log-level debug " + args + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(cmd);
    r.output = run.out;
    r.status = run.status;
    return r;
}

std::string readFile(const fs::path& p) { return testsupport::readWholeFile(p); }

class HeadlessGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir = fs::temp_directory_path() / ("nb_headless_game_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "tap.txt") << "# one tap on the title screen\n10 down 1 320 300\n12 up 1 320 300\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string args(int frames, const std::string& shots, const std::string& input = "tap.txt") {
        return "--headless --home " + (dir / "home").string() + " --frames " + std::to_string(frames) + " --input " +
               (dir / input).string() + shots;
    }
    fs::path dir;
};

TEST_F(HeadlessGame, TapReachesHomeAndTheFirstRunIsRemembered) {
    const std::string title = (dir / "title.png").string();
    const std::string home = (dir / "home.png").string();
    GameRun r = runGame(args(50, " --screenshot 5:" + title + " --screenshot 49:" + home));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("game state: enter startup"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("startup: first launch on " + GameClient::GetSystemTime()), std::string::npos);
    // Up on frame 12, 22 fade frames, then the 0.1 s switch: home well before frame 49.
    EXPECT_NE(r.output.find("game state: enter home"), std::string::npos) << r.output;

    eng::Image titleShot, homeShot;
    ASSERT_TRUE(eng::loadImageFile(title, titleShot));
    ASSERT_TRUE(eng::loadImageFile(home, homeShot));
    ASSERT_EQ(titleShot.rgba.size(), homeShot.rgba.size());
    size_t changed = 0;
    for (size_t i = 0; i < titleShot.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(titleShot.rgba[i + c] - homeShot.rgba[i + c]);
        changed += d > 48 ? 1 : 0;
    }
    EXPECT_GT(changed, titleShot.rgba.size() / 4 / 5) << "the title screen has been replaced";

    const std::string settings = readFile(dir / "home" / "settings.json");
    EXPECT_NE(settings.find("\"FirstTimes\":\"" + GameClient::GetSystemTime() + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"InstallTime\":"), std::string::npos) << settings;

    // The stored day moved back: this run is on a later day.
    std::string moved = readFile(dir / "home" / "settings.json");
    const std::string key = "\"FirstTimes\":\"" + GameClient::GetSystemTime() + "\"";
    moved.replace(moved.find(key), key.size(), "\"FirstTimes\":\"2001.12.31\"");
    std::ofstream(dir / "home" / "settings.json") << moved;
    r = runGame(args(3, ""));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("startup: new day " + GameClient::GetSystemTime() + " (last start 2001.12.31)"),
              std::string::npos)
        << r.output;
}

size_t pixelsChanged(const std::string& a, const std::string& b) {
    eng::Image first, second;
    if (!eng::loadImageFile(a, first) || !eng::loadImageFile(b, second)) return 0;
    if (first.rgba.size() != second.rgba.size()) return first.rgba.size();
    size_t changed = 0;
    for (size_t i = 0; i < first.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(first.rgba[i + c] - second.rgba[i + c]);
        changed += d > 48 ? 1 : 0;
    }
    return changed;
}

TEST_F(HeadlessGame, FirstLevelStartsItsBattleAndAnUnplayedSongFails) {
    // Title tap; level 1 sits in the middle of a new player's level select; the start tile is in
    // the third column of the lowest row.
    std::ofstream(dir / "play.txt") << "10 down 1 320 300\n12 up 1 320 300\n"
                                       "100 down 1 320 480\n103 up 1 320 480\n"
                                       "180 down 1 400 360\n183 up 1 400 360\n";
    const std::string before = (dir / "before.png").string();
    const std::string rolling = (dir / "rolling.png").string();
    const std::string end = (dir / "end.png").string();
    GameRun r = runGame(args(450, " --screenshot 170:" + before + " --screenshot 200:" + rolling + " --screenshot 449:" + end,
                             "play.txt"));
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t battle = r.output.find("game state: enter battle");
    ASSERT_NE(battle, std::string::npos) << r.output;
    EXPECT_LT(r.output.find("game state: enter home"), battle);
    EXPECT_NE(r.output.find("error:  UI, Failure...2", battle), std::string::npos) << "the failure screen took its record";
    // What every battle draws (the tile sheets', the table's and the HUD's pictures) goes to
    // the image worker as the title shows; the level's loop and bridge when the level is
    // chosen; all before the battle enters. The missing frame-sequence pictures are skipped,
    // not loaded and failed.
    const size_t home = r.output.find("game state: enter home");
    const struct {
        const char* picture;
        bool atStartup;
    } queued[] = {{"gameImage/1.png", true},          {"gameImage/long.png", true},
                  {"gameImage/glow.png", true},       {"UIBattleMaster/pictures/info_panel.png", true},
                  {"Animation/dusk_sky.png", false},  {"Animation/dusk_hills.png", false},
                  {"Animation/ripple_flash.png", false}, {"Animation/ripple_ring.png", false}};
    // Where the image worker's line for a picture stands in the output.
    auto queuedAt = [&](const std::string& picture) {
        for (size_t at = r.output.find("LOAD IMAGE  "); at != std::string::npos; at = r.output.find("LOAD IMAGE  ", at + 1)) {
            const size_t lineEnd = std::min(r.output.find('\n', at), r.output.size());
            if (lineEnd - at >= picture.size() &&
                r.output.compare(lineEnd - picture.size(), picture.size(), picture) == 0)
                return at;
        }
        return std::string::npos;
    };
    for (const auto& q : queued) {
        const size_t at = queuedAt(q.picture);
        ASSERT_NE(at, std::string::npos) << q.picture << " never queued";
        EXPECT_LT(at, battle) << q.picture << " queued before the battle enters";
        if (q.atStartup)
            EXPECT_LT(at, home) << q.picture << " queued as the title shows";
        else
            EXPECT_GT(at, home) << q.picture << " queued when the level is chosen";
    }
    // Looked for once, as the title shows, not again by the battle's entry.
    const size_t probed = r.output.find("background frame pictures not shipped");
    EXPECT_LT(probed, home);
    EXPECT_EQ(r.output.find("background frame pictures not shipped", probed + 1), std::string::npos);
    EXPECT_EQ(r.output.find("bgani_1.png: cannot read"), std::string::npos);

    const size_t total = 640 * 960;
    EXPECT_GT(pixelsChanged(before, rolling), total / 20) << "the rows move once the start tile is tapped";
    EXPECT_GT(pixelsChanged(rolling, end), total / 5) << "the failure screen covers the field";
}

}  // namespace
