// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// --autoplay=relay: the bot drives the title and the level select itself, but in the battle it
// only publishes the press it wants (here on stdout, the desktop's relay) and never makes it,
// so the START row waits and its target keeps its number, inside the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

TEST(AutoplayRelay, MenusAreTappedAndTheBattlePressIsPublishedNotMade) {
    if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
    const fs::path home = fs::temp_directory_path() / ("nb_relay_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // 900 frames: the title, the map and the battle's set-up take about 300 of them.
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + NB_HOST_PATH + " --home " +
                            home.string() +
                            " --headless --size 320x480 --autoplay=relay --level 1 --frames 900 2>/dev/null";
    const testsupport::CommandRun run = testsupport::runCommand(cmd);
    std::error_code ec;
    fs::remove_all(home, ec);

    const std::regex first(R"(autoplay: relay 1: row 1, column ([1-4]) at ([0-9.]+),([0-9.]+)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, first)) << "no target published; stdout:\n" << run.out;
    const double x = std::stod(m[2]), y = std::stod(m[3]);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 320);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 480);
    EXPECT_EQ(run.out.find("autoplay: relay 2:"), std::string::npos)
        << "a second target: the bot pressed the first itself, or it moved on without it\n"
        << run.out;
    EXPECT_EQ(run.out.find("star(s)"), std::string::npos) << "the battle ended, though nobody pressed\n"
                                                          << run.out;
    EXPECT_EQ(run.status, 0) << "the frames asked for ran";
}

}  // namespace
