// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Inputs the tools take from their command line: score texts from a file or standard input,
// pack inputs refused by size before they are read, and report's --res.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ToolRunner.h"
#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;
using tooltest::ToolRun;

// Through the shell, for a redirected standard input.
ToolRun runShell(const std::string& args) {
    ToolRun r;
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NB_TOOL_PATH) + " " + args + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(cmd);
    r.out = run.out;
    r.status = run.status;
    return r;
}

class ToolInputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("nb_tool_inputs_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(ToolInputs, ScoreReadsItsTextFromAnArgumentAFileOrStandardInput) {
    // Larger than one argument may be (128 KB): only a file or a pipe can bring it.
    std::string big;
    while (big.size() < 200 * 1024) big += "c1[L];";
    const fs::path file = dir / "score.txt";
    std::ofstream(file) << big;

    const ToolRun argument = runTool({"score", "c1[L];"});
    const ToolRun fromFile = runTool({"score", "--file", file.string()});
    const ToolRun fromStdin = runShell("score - < " + file.string());
    EXPECT_EQ(argument.status, 0) << argument.err;
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.out.substr(0, 300);
    EXPECT_EQ(fromFile.out.rfind("{\"ok\":true", 0), 0u) << fromFile.out.substr(0, 200);
    EXPECT_EQ(fromFile.out, fromStdin.out) << "a file and a pipe give the same cells";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", {"score", "--file", (dir / "none.txt").string()}, 1, "cannot read"},
        {"a directory", {"score", "--file", dir.string()}, 1, "is not a regular file"},
        {"file without a name", {"score", "--file"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST_F(ToolInputs, PackRefusesAnOversizedInputBeforeReadingIt) {
    // Sparse: 8 GB that take no room, and more memory than a test may use if read whole.
    const fs::path huge = dir / "huge.csv";
    std::ofstream(huge).close();
    fs::resize_file(huge, 8ull << 30);
    const ToolRun r = runTool({"pack", huge.string(), (dir / "out.pack").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("8589934592 bytes"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.pack"));

    const ToolRun device = runTool({"pack", "/dev/zero", (dir / "out.pack").string()});
    EXPECT_EQ(device.status, 1) << device.err;
    EXPECT_NE(device.err.find("is not a regular file"), std::string::npos) << device.err;
}

TEST_F(ToolInputs, ReportTakesTheResourceRootAsResLikeEveryOtherCommand) {
    // An empty root has no report format: the record is refused whichever name the option has.
    fs::create_directories(dir / "root/res");
    for (const char* option : {"--res", "--assets"}) {
        const ToolRun r = runTool({"report", "noteblitz2_test", "a=1", option, (dir / "root").string(), "--home",
                                   (dir / "home").string(), "--timeout", "200"});
        EXPECT_EQ(r.status, 1) << option << ": " << r.out << r.err;
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << option << ": " << r.err;
        EXPECT_NE(r.out.find("cached: none"), std::string::npos) << option << ": " << r.out;
    }
}

}  // namespace
