// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The game's reporting path, driven the way the game drives it, for the reporting campaigns:
// each record goes through KTrakkWarper::reportData exactly as a game report does, and "made
// <id>" is printed once the call has returned, that is once the record is the game's to keep.
// The process then ends as the game does (the exit stop of the reporting worker), or is
// killed by the campaign at any moment.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Report/KSingleton.h"
#include "Report/KTrakkHost.h"
#include "Report/KTrakkReporter.h"
#include "Report/KTrakkWarper.h"
#include "engine/platform/FileUtil.h"

int main(int argc, char** argv) {
    std::string root, home, text;
    long long first = 1, count = 1;
    long intervalMs = 0, timeoutMs = 2000, lingerMs = 0;
    bool waitIdle = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--root")
            root = next();
        else if (a == "--home")
            home = next();
        else if (a == "--first")
            first = std::atoll(next().c_str());
        else if (a == "--count")
            count = std::atoll(next().c_str());
        else if (a == "--interval")
            intervalMs = std::atol(next().c_str());
        else if (a == "--timeout")
            timeoutMs = std::atol(next().c_str());
        else if (a == "--linger")
            lingerMs = std::atol(next().c_str());
        else if (a == "--wait-idle")
            waitIdle = true;
        else if (a == "--text")
            text = next();  // the records' phone-number text
        else {
            std::fprintf(stderr,
                         "usage: report_game --root DIR --home DIR [--first ID] [--count N] [--interval MS]\n"
                         "                   [--timeout MS] [--linger MS] [--wait-idle] [--text TEXT]\n");
            return 2;
        }
    }
    auto& files = eng::FileUtil::instance();
    files.setResourceRoot(root);
    files.setWritablePath(home);
    // The production pacing (60 s time-outs, 10 s between packets) scaled down so that a
    // campaign runs in seconds; the order of events is the game's.
    KTrakkTimings t;
    t.connectTimeoutMs = timeoutMs;
    t.readTimeoutMs = timeoutMs;
    t.pauseMs = 50;
    KTrakkReporter::SetTimings(t);
    KTrakkHostHooks().getUUID = [] { return std::string("campaign-device"); };
    KTrakkHostHooks().getNetWork = [] { return std::string("1"); };

    KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance();
    for (long long id = first; id < first + count; ++id) {
        std::string info =
            "uptime=1700000000&firstplay=1&firstplay2=2&starttime=1700000000&network=1"
            "&player_time=2026-01-01 12:0:0&source=1&use_nun=" +
            text + "&installtime=" + std::to_string(id);
        warper->reportData("noteblitz2_gameshow", info.c_str(), true);
        std::printf("made %lld\n", id);
        std::fflush(stdout);
        if (intervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
    if (waitIdle) warper->waitIdle();
    if (lingerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
    std::printf("exit\n");
    std::fflush(stdout);
    return 0;  // the exit stop of the reporting worker runs from here on
}
