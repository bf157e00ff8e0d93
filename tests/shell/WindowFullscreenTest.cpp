// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The window backend on SDL's off-screen video driver (a display without a window manager):
// F11 pressed twice goes to full screen and back to the very window it left, the picture is
// laid out again from the size-changed events, and the window is remembered for the next run.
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

class WindowFullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir = fs::temp_directory_path() / ("nb_fullscreen_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string run(const std::string& args, int& status) {
        const std::string cmd =
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
            std::string(NB_HOST_PATH) + " -v --home " + (dir / "home").string() + " " + args + " 2>&1";
        std::string out;
        const testsupport::CommandRun run = testsupport::runCommand(cmd);
        out = run.out;
        status = run.status;
        return out;
    }
    static std::string read(const fs::path& p) { return testsupport::readWholeFile(p); }
    fs::path dir;
};

TEST_F(WindowFullScreen, TogglingTwiceRestoresTheWindow) {
    std::ofstream(dir / "f11.txt") << "5 press F11\n6 release F11\n20 press F11\n21 release F11\n";
    int status = -1;
    const std::string out = run("--window 460x690 --frames 40 --input " + (dir / "f11.txt").string(), status);
    if (out.find("cannot start SDL video") != std::string::npos) GTEST_SKIP() << "no off-screen video driver";
    ASSERT_EQ(status, 0) << out;
    const size_t on = out.find("window: full screen on asked; the window is ");
    const size_t off = out.find("window: full screen off asked; the window is 460 x 690");
    ASSERT_NE(on, std::string::npos) << out;
    ASSERT_NE(off, std::string::npos) << "back to the window it was\n" << out;
    EXPECT_LT(on, off);
    const std::string onLine = out.substr(on, out.find('\n', on) - on);
    EXPECT_EQ(onLine.find("460 x 690"), std::string::npos)
        << "full screen really changed the size: " << onLine;
    const size_t relaid = out.find("window: size changed to 460 x 690", off);
    EXPECT_NE(relaid, std::string::npos) << "the picture is laid out again when the size arrives\n" << out;

    const std::string settings = read(dir / "home" / "settings.json");
    EXPECT_NE(settings.find("\"windowW\":460"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"windowH\":690"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"prefFullscreen\":false"), std::string::npos)
        << "the choice follows F11: " << settings;

    // The next run opens the remembered window.
    const std::string again = run("--frames 5", status);
    EXPECT_EQ(status, 0) << again;
    EXPECT_NE(again.find("design resolution 640 x 960.00 for a 460 x 690 frame"), std::string::npos) << again;
}

}  // namespace
