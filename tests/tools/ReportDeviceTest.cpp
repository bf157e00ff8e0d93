// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool report against a collector of the test's own: the records it sends (its own
// and the game's cached ones) go up under the device id of the home they come from.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ToolRunner.h"

namespace {

namespace fs = std::filesystem;

// A local HTTP server stands in for the collector, and its handler notes the device header of each
// post. The control file written into a scratch resource root points the tool at that server, so
// the port must be bound before the file is written. The tool then runs once per home, and runTool
// waits for each child to exit, so the recorded order is the order of the homes. The handler runs
// on the server's side, hence the mutex around the shared list.
TEST(ReportTool, RecordsGoUpUnderTheDeviceIdOfTheirHome) {
    std::mutex mutex;
    std::vector<std::string> devices;
    httplib::Server server;
    server.Post("/c/", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        // The marker keeps a missing header apart from one sent empty.
        devices.push_back(req.has_header("X-Report-Device") ? req.get_header_value("X-Report-Device") : "<none>");
        res.set_content("[common]\nresult=1\n", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const fs::path dir = fs::temp_directory_path() / ("nb-report-device-" + std::to_string(::getpid()));
    // A leftover folder from a process with the same pid would make copy_file fail on the existing
    // file.
    fs::remove_all(dir);
    fs::create_directories(dir / "root/res/ktrakk");
    fs::copy_file(fs::path(NB_DEFAULT_ASSETS_DIR) / "res/ktrakk/kfmt.dat", dir / "root/res/ktrakk/kfmt.dat");
    std::ofstream(dir / "root/res/ktrakk/kctrl.dat")
        << "[common]\nproduct=66\nvalidity=60\nserver0=http://127.0.0.1:" << port
        << "/c/\n\n[noteblitz2_gameshow]\nprobability=10000\npriority=0\n";
    const char* const ids[] = {"3f2a9c1e-77b0-4a11-8c00-0000000000c1", "3f2a9c1e-77b0-4a11-8c00-0000000000c2"};
    for (const char* id : ids) {
        const fs::path home = dir / id;
        fs::create_directories(home);
        // The temporary stream closes at the end of the statement, so the id is on disk before the
        // tool starts.
        std::ofstream(home / "device-uuid") << id << "\n";
        const tooltest::ToolRun run = tooltest::runTool(
            {"report", "noteblitz2_gameshow",
             "uptime=1&firstplay=2&firstplay2=2&starttime=1&network=1&installtime=7&player_time=x&source=1&use_nun=",
             "--res", (dir / "root").string(), "--home", home.string(), "--timeout", "5000"});
        EXPECT_EQ(run.status, 0) << id << ": " << run.out << run.err;
    }
    server.stop();
    // After the join the list can be read without the mutex.
    serving.join();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], ids[0]) << "not an empty device that two homes would share";
    EXPECT_EQ(devices[1], ids[1]);
    fs::remove_all(dir);
}

}  // namespace
