// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host end to end: a battle whose window loses the focus is paused, and coming back keeps
// it paused until the player resumes (here with the P key of the input script).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FocusPause, LosingTheFocusInABattlePausesItUntilResumed) {
    if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
    const fs::path dir = fs::temp_directory_path() / ("nb_focus_pause_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Title tap, the first level's button, then focus away and back in the battle, then P.
    std::ofstream(dir / "script.txt") << "10 down 1 320 300\n12 up 1 320 300\n"
                                         "70 down 1 320 480\n72 up 1 320 480\n"
                                         "120 background\n140 foreground\n160 press P\n161 release P\n";
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NB_HOST_PATH) +
                            " --headless --log-level info --frames 180 --home " + (dir / "home").string() +
                            " --input " + (dir / "script.txt").string() + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int raw = pclose(p);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;
    const size_t battle = out.find("game state: enter battle");
    ASSERT_NE(battle, std::string::npos) << out;
    const size_t paused = out.find("battle: paused", battle);
    EXPECT_NE(paused, std::string::npos) << "the focus loss paused the battle\n" << out;
    const size_t resumed = out.find("battle: resumed", battle);
    EXPECT_NE(resumed, std::string::npos) << "P resumed it\n" << out;
    EXPECT_LT(paused, resumed);
    EXPECT_EQ(out.find("battle: paused", paused + 1), std::string::npos) << "paused once";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
