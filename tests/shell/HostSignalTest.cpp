// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// SIGTERM (a logout, a service manager, `kill`) ends the game promptly and cleanly: exit status
// 0, the progress store whole, and every decoded-note cache file either whole or absent, even
// when the signal comes while the notes are still being decoded and written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

// A WAV file as the cache writes it: its RIFF size matches the file's.
bool wholeWav(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    if (!in.read(header, sizeof header)) return false;
    uint32_t riff = 0;
    std::memcpy(&riff, header + 4, 4);
    return std::memcmp(header, "RIFF", 4) == 0 && riff + 8 == fs::file_size(path);
}

TEST(HostSignal, TermEndsTheGameCleanlyWhileNotesAreStillBeingCached) {
    if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
    const fs::path home = fs::temp_directory_path() / ("nb_signal_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // Signalled at several moments of the start-up: decoding, writing the cache, the title.
    for (const char* delay : {"0.7", "1.5", "3"}) {
        const std::string cmd = "( " + std::string(NB_HOST_PATH) + " --headless --home " + home.string() +
                                " >/dev/null 2>&1 & pid=$!; sleep " + delay +
                                "; start=$(date +%s%N); kill -TERM $pid; wait $pid; status=$?; "
                                "echo \"status=$status ms=$(( ($(date +%s%N) - start) / 1000000 ))\" )";
        const testsupport::CommandRun run = testsupport::runCommand(cmd);
        EXPECT_NE(run.out.find("status=0"), std::string::npos) << "signalled after " << delay << " s: " << run.out;
        // How long it took, for the log; the figure is a benchmark's business, not a test's.
        std::printf("SIGTERM after %s s: %s", delay, run.out.c_str());

        const std::string settings = testsupport::readWholeFile(home / "settings.json");
        EXPECT_NE(settings.find("InstallTime"), std::string::npos) << "the progress store is whole after " << delay << " s";
        EXPECT_EQ(settings.find_last_not_of(" \n"), settings.rfind('}')) << "it ends where JSON ends";
        int cached = 0;
        for (const auto& entry : fs::recursive_directory_iterator(home / "files")) {
            if (entry.path().extension() != ".wav") continue;
            ++cached;
            EXPECT_TRUE(wholeWav(entry.path())) << entry.path() << " after " << delay << " s";
        }
        std::printf("  %d notes cached so far\n", cached);
    }
    fs::remove_all(home);
}

}  // namespace
