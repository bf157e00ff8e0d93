// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host's default log on a normal run: level 1 played to every star with the column keys
// (one of them rebound in the stored settings) leaves three stars saved, and stderr holds no
// debug lines, no error lines and no "error" at all; -v brings the detail back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out, err;
};

class QuietLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir = fs::temp_directory_path() / ("nb_quiet_log_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // `checkLeaks`: in a sanitizer build the run fails on memory or thread state left behind.
    RunResult run(const std::string& args, bool checkLeaks = false) {
        RunResult r;
        const fs::path err = dir / "stderr.txt";
        const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=") + (checkLeaks ? "1 " : "0 ") +
                                std::string(NB_HOST_PATH) + " --home " +
                                (dir / "home").string() + " " + args + " 2>" + err.string();
        const testsupport::CommandRun run = testsupport::runCommand(cmd);
        r.out = run.out;
        r.status = run.status;
        r.err = read(err);
        return r;
    }
    static std::string read(const fs::path& p) { return testsupport::readWholeFile(p); }
    fs::path dir;
};

TEST_F(QuietLog, AWinWithTheColumnKeysLogsNoDetailAndNoErrors) {
    // Column 1 plays on Q: the bot presses the keys the player has bound.
    std::ofstream(dir / "home" / "settings.json") << "{\"prefColumnKey0\":\"Q\"}";
    // With leak checks: the fallback player's thread once left the sound library's state behind.
    const RunResult r = run("--headless --size 320x480 --autoplay=keys --level 1", true);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    EXPECT_NE(r.out.find("autoplay: level 1: 3 star(s)"), std::string::npos) << r.out;
    const std::string settings = read(dir / "home" / "settings.json");
    EXPECT_NE(settings.find("\"CurStar\":\"3*"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"prefColumnKey0\":\"Q\""), std::string::npos) << "the binding is kept";

    std::istringstream lines(r.err);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_NE(line.rfind("D", 0), 0u) << "a debug line by default: " << line;
        EXPECT_NE(line.rfind("E", 0), 0u) << "an error line on a win: " << line;
        std::string lower = line;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The report server of the build is not running here: its warnings name no "error".
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
    }
    EXPECT_LT(count, 20) << "a few start-up lines and warnings:\n" << r.err;
    EXPECT_EQ(r.out.find("key: "), std::string::npos) << "no report fields on stdout";
}

TEST_F(QuietLog, VerboseAndLogLevelOptions) {
    const RunResult verbose = run("--headless --frames 90 -v");
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("\nD "), std::string::npos) << "-v shows debug lines";
    EXPECT_NE(verbose.err.find("game state: enter startup"), std::string::npos) << "and the info lines";
    const RunResult quiet = run("--headless --frames 90");
    EXPECT_EQ(quiet.err.find("game state: enter startup"), std::string::npos)
        << "which the default leaves out";
    EXPECT_NE(quiet.err.find("design resolution"), std::string::npos) << "but for the start-up notice";
    const RunResult errors = run("--headless --frames 30 --log-level error");
    EXPECT_EQ(errors.status, 0) << errors.err;
    EXPECT_EQ(errors.err.find("design resolution"), std::string::npos)
        << "error level hides the start-up notice";
    const RunResult bad = run("--headless --frames 1 --log-level loud");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--log-level needs debug, info, warn or error"), std::string::npos) << bad.err;
}

}  // namespace
