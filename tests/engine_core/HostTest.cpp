// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The headless host run as a program: options, the input script and its errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

// Exit status and combined output of one run of the host program. runHost() fills it by running a
// command line, and the tests then compare the status with an expected code and search the output
// for a message. The status starts at -1, which matches neither the 0 nor the 2 that the tests
// expect.
struct HostRun {
    int status = -1;
    std::string output;   // stdout and stderr
};

// The arguments are pasted into the command line without quotes, so they split at spaces and a
// path passed in must not contain any.
HostRun runHost(const std::string& args) {
    HostRun r;
    // Errors may go to stderr, and the redirection folds them into the one text that the tests
    // search.
    const std::string cmd = std::string(NB_HOST_PATH) + " " + args + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(cmd);
    r.output = run.out;
    r.status = run.status;
    return r;
}

// Gives each test a scratch directory named after the process id, so test processes running at the
// same time do not overwrite each other's script or home.
class HostRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves the test body out. TearDown() still runs, with an empty dir that
        // gives it nothing to remove.
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir = fs::temp_directory_path() / ("nb_host_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error code overload keeps a failed clean-up from throwing out of the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Each call overwrites the same input.txt, so only the latest script exists. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the host
    // starts. The expected messages contain this file name.
    std::string script(const std::string& text) {
        const fs::path p = dir / "input.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    // Home lies inside dir, so whatever the host writes there goes away with TearDown().
    std::string common() { return "--headless --home " + (dir / "home").string(); }
    fs::path dir;
};

// The script mixes a comment line, a trailing comment and a blank line with real events. The last
// event is on frame 5, so 8 frames leave time to deliver it.
TEST_F(HostRunTest, RunsAScriptedHeadlessSessionForTheGivenFrames) {
    const std::string input = script(
        "# a tap and the back key\n"
        "0 down 1 320 480\n"
        "2 move 1 322 470   # moving\n"
        "3 up 1 322 470\n"
        "\n"
        "5 key 6\n");
    const HostRun r = runHost(common() + " --frames 8 --input " + input);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_directory(dir / "home")) << "--home is created as the writable directory";
}

TEST_F(HostRunTest, BadScriptLinesNameTheirLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"unknown kind", "0 down 1 1 1\n\n4 tap 1 2 3\n", "input.txt:3: unknown event kind \"tap\""},
        {"missing coordinate", "1 move 2 5\n", "input.txt:1: expected: FRAME move ID X Y"},
        {"negative frame", "-1 key 6\n", "input.txt:1: frame must be a number >= 0"},
        {"bad number", "2 up 1 abc 3\n", "input.txt:1: bad X \"abc\""},
        {"key without code", "# fine\n7 key\n", "input.txt:2: expected: FRAME key CODE"},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(common() + " --frames 2 --input " + script(c.text));
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.output;
        // A substring search, so the directory printed before input.txt does not matter.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": got " << r.output;
    }
}

// Help is the one case that ends with status 0; every misuse ends with 2. The directory and the
// device must be turned down by their kind, not by reading them: /dev/zero never comes to an end.
TEST_F(HostRunTest, OptionErrorsAndHelp) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"help lists the options", "--help", 0, "--screenshot F:FILE"},
        {"frames must be a count", "--headless --frames -3", 2, "--frames needs a whole number"},
        {"screenshot needs FRAME:FILE.png", "--headless --screenshot shot.png", 2, "--screenshot needs FRAME:FILE.png"},
        {"unknown option", "--headless --fast", 2, "unknown option \"--fast\""},
        {"missing value", "--headless --res", 2, "--res needs a value"},
        {"resource root must exist", "--headless --res /nonexistent/nb", 2, "--res: not a directory"},
        {"missing input file", "--headless --input /nonexistent/nb.txt", 2, "cannot read the input script"},
        {"input script is a directory", "--headless --input /tmp", 2, "is not a regular file (a directory)"},
        {"input script is a device", "--headless --input /dev/zero", 2, "is not a regular file (a device"},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": got " << r.output;
    }
}

}  // namespace
