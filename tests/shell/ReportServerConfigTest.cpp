// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Where reports go when the player or the system says so: the XDG files and what they may say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Report/KTrakkHost.h"
#include "desktop/ReportServerConfig.h"

namespace {

// Covers the two steps that pick a report server: reportServerFromText turns the text of one file
// into an address or an empty string, and loadReportServerOverride goes through the files named by
// reportConfigFiles and leaves its answer in KTrakkHostHooks().serverOverride. The first test is a
// plain table. The second works on real files, two environment variables and that shared hook, so
// each of its steps builds on the one before and their order matters.
TEST(ReportServerConfig, OnlyAnHttpAddressIsTaken) {
    struct {
        const char* text;
        const char* server;
    } cases[] = {
        {"[reports]\nserver=https://reports.example.org/c/\n", "https://reports.example.org/c/"},
        {"[Reports]\nServer = http://10.0.0.5:8790/c/\n", "http://10.0.0.5:8790/c/"},  // INI names ignore case
        {"[reports]\nserver=file:///etc/passwd\n", ""},
        {"[reports]\nserver=https://a b/c/\n", ""},
        {"[other]\nserver=https://reports.example.org/c/\n", ""},
        {"server=https://reports.example.org/c/\n", ""},  // no section: not an INI file
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::reportServerFromText(c.text, "test"), c.server) << c.text;
}

TEST(ReportServerConfig, TheUsersFileComesBeforeTheSystems) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "nb_xdg_config";
    // Files left by a run that stopped halfway would answer the first load with the wrong server.
    fs::remove_all(dir);
    const fs::path user = dir / "user", sys1 = dir / "sys1", sys2 = dir / "sys2";
    for (const fs::path& d : {user, sys1, sys2}) fs::create_directories(d / "noteblitz");
    setenv("XDG_CONFIG_HOME", user.c_str(), 1);
    // The relative entry sits between two absolute ones, so dropping it must not cost the entry
    // after it: three files are expected, not four or two.
    setenv("XDG_CONFIG_DIRS", (sys1.string() + ":relative/ignored:" + sys2.string()).c_str(), 1);
    // No reports.ini exists yet, so the list names candidate paths without checking that they are
    // there.
    const std::vector<std::string> files = host::reportConfigFiles();
    const std::vector<std::string> expected = {(user / "noteblitz/reports.ini").string(),
                                               (sys1 / "noteblitz/reports.ini").string(),
                                               (sys2 / "noteblitz/reports.ini").string()};
    EXPECT_EQ(files, expected);

    auto write = [](const fs::path& p, const std::string& server) {
        std::ofstream(p) << "[reports]\nserver=" << server << "\n";
    };
    // Files appear from the lowest priority to the highest, so every load has to replace the
    // previous answer.
    write(sys2 / "noteblitz/reports.ini", "https://second.example.org/c/");
    host::loadReportServerOverride();
    EXPECT_EQ(KTrakkHostHooks().serverOverride, "https://second.example.org/c/");
    write(sys1 / "noteblitz/reports.ini", "https://first.example.org/c/");
    write(user / "noteblitz/reports.ini", "not an address");  // a bad user file does not hide the system's
    host::loadReportServerOverride();
    EXPECT_EQ(KTrakkHostHooks().serverOverride, "https://first.example.org/c/");
    write(user / "noteblitz/reports.ini", "https://mine.example.org/c/");
    host::loadReportServerOverride();
    EXPECT_EQ(KTrakkHostHooks().serverOverride, "https://mine.example.org/c/");
    fs::remove_all(dir);
    // The hook still holds the user's address here; a load that finds nothing must clear it.
    host::loadReportServerOverride();
    EXPECT_EQ(KTrakkHostHooks().serverOverride, "") << "no file: kctrl.dat decides";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
