// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host end to end, headless: the autoplay bot plays level 1 to every star through the
// real event path and the result is saved in its home; a locked level is refused; the headless
// frame size reaches the start-up hook; script key presses and focus changes take effect;
// --stats and --version print their lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

struct HostResult {
    int status = -1;
    std::string out;  // stdout
    std::string all;  // stdout and stderr
};

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir = fs::temp_directory_path() / ("nb_host_run_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    HostResult run(const std::string& args) {
        HostResult r;
        const std::string err = (dir / "stderr.txt").string();
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NB_HOST_PATH) +
                                " --log-level debug --home " + (dir / "home").string() + " " + args + " 2>" +
                                err;
        const testsupport::CommandRun run = testsupport::runCommand(cmd);
        r.out = run.out;
        r.status = run.status;
        r.all = r.out + read(err);
        return r;
    }
    static std::string read(const fs::path& p) { return testsupport::readWholeFile(p); }
    fs::path dir;
};

const std::regex kStatsLine(
    "frames=(\\d+) seconds=\\d+\\.\\d{3} fps=\\d+\\.\\d{3} p50_ms=\\d+\\.\\d{3} p99_ms=\\d+\\.\\d{3} "
    "max_ms=\\d+\\.\\d{3} late=\\d+\\n");

TEST_F(HostRun, AutoplayPlaysLevelOneToEveryStarAndSavesIt) {
    // A small frame keeps the software drawing quick; the bot works in design points.
    const HostResult r = run("--headless --size 320x480 --autoplay --stats");
    ASSERT_EQ(r.status, 0) << r.all.substr(r.all.size() > 4000 ? r.all.size() - 4000 : 0);
    EXPECT_NE(r.out.find("autoplay: level 1: 3 star(s), score "), std::string::npos) << r.out;
    EXPECT_NE(r.all.find("game state: enter home"), std::string::npos) << "the title was tapped through";
    EXPECT_NE(r.all.find("error:  UI, Success...2"), std::string::npos)
        << "the success screen took its record";
    const std::string settings = read(dir / "home" / "settings.json");
    EXPECT_NE(settings.find("\"CurStar\":\"3*"), std::string::npos) << settings;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, kStatsLine)) << r.out;
    EXPECT_GT(std::stol(m[1]), 1000) << "the frames of a whole battle";

    // Level 2 is open now; level 4 is not.
    const HostResult locked = run("--headless --size 320x480 --autoplay --level 4");
    EXPECT_EQ(locked.status, 2) << locked.all;
    EXPECT_NE(locked.all.find("autoplay: level 4 is locked (the highest open level is 2)"), std::string::npos)
        << locked.all;
}

// An empty or damaged music table leaves no level to play: the game says so and ends, rather
// than bouncing every level back to the map while the bot chooses it again for ever.
TEST_F(HostRun, ATableWithNoPlayableLevelIsRefused) {
    const fs::path shipped = fs::path(NB_DEFAULT_ASSETS_DIR) / "res";
    struct Case {
        const char* name;
        const char* music;   // the text of res/DB/music.csv
    } cases[] = {{"empty", ""}, {"header only", "ID,Name,BPM,BaseBeats,Touch,Accompany\n"}, {"damaged", "\x01\x02,,\n\n"}};
    for (const Case& c : cases) {
        const fs::path root = dir / "root";
        fs::remove_all(root);
        fs::remove_all(dir / "home");
        fs::create_directories(root / "res" / "DB");
        // Everything else as shipped (the fonts too: a game without them stops at once).
        for (const auto& e : fs::directory_iterator(shipped.parent_path()))
            if (e.path().filename() != "res") fs::create_symlink(e.path(), root / e.path().filename());
        for (const auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != "DB") fs::create_symlink(e.path(), root / "res" / e.path().filename());
        for (const auto& e : fs::directory_iterator(shipped / "DB"))
            if (e.path().filename() != "music.csv") fs::create_symlink(e.path(), root / "res" / "DB" / e.path().filename());
        std::ofstream(root / "res" / "DB" / "music.csv") << c.music;
        const HostResult r = run("--headless --size 320x480 --autoplay --frames 20000 --res " + root.string());
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.all.find("level 1 has no music to play"), std::string::npos) << c.name << ": " << r.all.substr(0, 3000);
    }
}

// A full home (every write fails, as past a file-size limit of zero) must not pass for a kept
// result: the run says so and exits non-zero. A home that cannot even hold the lock says once
// that nothing will be saved.
TEST_F(HostRun, AResultThatCannotBeSavedFailsTheRunAndAnUnusableHomeSaysSo) {
    fs::create_directories(dir / "home");
    // Ignored signals stay ignored across exec, so the write fails with EFBIG instead of
    // killing the game; its output goes to a pipe, which the limit does not cover.
    const std::string cmd = "bash -c \"trap '' XFSZ; ulimit -f 0; ASAN_OPTIONS=detect_leaks=0 exec " +
                            std::string(NB_HOST_PATH) + " --home " + (dir / "home").string() +
                            " --headless --size 320x480 --autoplay\" 2>&1";
    const testsupport::CommandRun full = testsupport::runCommand(cmd);
    EXPECT_NE(full.status, 0) << full.out.substr(full.out.size() > 3000 ? full.out.size() - 3000 : 0);
    EXPECT_NE(full.out.find("the result could not be saved"), std::string::npos) << full.out.substr(0, 3000);

    fs::remove_all(dir / "home");
    fs::create_directories(dir / "home");
    ASSERT_EQ(::mkfifo((dir / "home" / "noteblitz.lock").c_str(), 0644), 0);
    const HostResult unlocked = run("--headless --frames 30");
    size_t said = 0;
    for (size_t at = unlocked.all.find("cannot be written"); at != std::string::npos;
         at = unlocked.all.find("cannot be written", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << unlocked.all.substr(0, 3000);
}

TEST_F(HostRun, HeadlessSizeReachesTheDesignHeightRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"720x1200", "design resolution 640 x 1066.67 for a 720 x 1200 frame"},
        {"1080x1920", "design resolution 640 x 1137.78 for a 1080 x 1920 frame"},
        {"768x1024", "design resolution 640 x 960.00 for a 768 x 1024 frame"},
    };
    for (const auto& [size, line] : cases) {
        const HostResult r = run(std::string("--headless --frames 2 --size ") + size);
        EXPECT_EQ(r.status, 0) << size << r.all;
        EXPECT_NE(r.all.find(line), std::string::npos) << size;
    }
}

TEST_F(HostRun, ScriptKeysAndFocusTakeTheWindowsPath) {
    // Background from frame 20 to 70: 19 frames drawn before, 30 after (frame 0 not counted).
    std::ofstream(dir / "focus.txt") << "20 background\n70 foreground\n";
    HostResult r = run("--headless --frames 100 --stats --input " + (dir / "focus.txt").string());
    ASSERT_EQ(r.status, 0) << r.all;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, kStatsLine)) << r.out;
    EXPECT_EQ(m[1], "49") << r.out;

    // Escape on the level select goes back, which there ends the game.
    std::ofstream(dir / "back.txt")
        << "10 down 1 320 300\n12 up 1 320 300\n80 press Escape\n81 release Escape\n";
    r = run("--headless --frames 400 --stats --input " + (dir / "back.txt").string());
    ASSERT_EQ(r.status, 0) << r.all;
    ASSERT_TRUE(std::regex_search(r.out, m, kStatsLine)) << r.out;
    EXPECT_LT(std::stol(m[1]), 100) << "ended on the back key, long before frame 400";
}

TEST_F(HostRun, VersionPrintsTheVersion) {
    const HostResult r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("noteblitz \\d+\\.\\d+\\.\\d+\\n"))) << r.out;
}

}  // namespace
