// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The collector's command line: every option error is one line and exit status 2, a blank or
// unknown store is refused rather than turned into a temporary database, and dump opens only
// a store that is there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

testsupport::CommandRun collector(const std::string& args) {
    return testsupport::runCommand("ASAN_OPTIONS=detect_leaks=0 timeout 60 " NB_COLLECTOR_PATH " " + args + " 2>&1");
}

class CollectorOptions : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("nb-collector-opts-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(CollectorOptions, OptionErrorsAreOneLineAndExitTwo) {
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string args;
        const char* says;
        int status;
    } cases[] = {
        {"serve --store ''", "--store needs a store", 2},
        {"serve --port 99999", "--port takes a whole number from 0 to 65535", 2},
        {"serve --port abc", "--port takes", 2},
        {"serve --port -1", "--port takes", 2},
        {"serve --host ''", "--host needs an address", 2},
        {"serve --product -1", "--product takes", 2},
        {"serve --product abc", "--product takes", 2},
        {"serve --store mysql://db/x", "unknown kind of store mysql://", 2},
        {"serve --frobnicate", "unknown option --frobnicate", 2},
        {"frob", "unknown command frob", 2},
        {"serve --port", "--port needs a value", 2},
        {"load --url http://127.0.0.1:1/c/ --clients 100000000", "--clients takes a whole number from 1 to 1000", 2},
        {"load --url http://127.0.0.1:1/c/ --timeout 0", "--timeout takes", 2},
        // Outside files are read with a type check and a limit: an error, never a hang or a heap
        // the size of the machine.
        {"serve --port 0 --product 66 --store " + (dir_ / "s.db").string() + " --format /dev/zero",
         "format file /dev/zero is not a regular file", 1},
        {"serve --port 0 --product 66 --store " + (dir_ / "s.db").string() + " --format " + fifo,
         "is not a regular file (a pipe)", 1},
    };
    for (const Case& c : cases) {
        const testsupport::CommandRun run = collector(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << ": " << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << c.args << ": one line: " << run.out;
    }
}

TEST_F(CollectorOptions, DumpNeverMakesAStore) {
    const fs::path typo = dir_ / "colector.db";
    const testsupport::CommandRun missing = collector("dump --store " + typo.string());
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_FALSE(fs::exists(typo)) << "a mistyped store is not created";

    const fs::path text = dir_ / "hostname";
    std::ofstream(text) << "buildhost\n";
    const testsupport::CommandRun notDb = collector("dump --store sqlite:" + text.string());
    EXPECT_EQ(notDb.status, 1) << notDb.out;
    EXPECT_NE(notDb.out.find("not a database"), std::string::npos) << notDb.out;
}

}  // namespace
