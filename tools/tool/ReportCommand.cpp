// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool report: sends one record through the game's reporting path (cache, then the
// upload of that table) and says what happened, so a maintainer can check a collector set-up.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Report/KSingleton.h"
#include "Report/KTrakkHost.h"
#include "Report/KTrakkReporter.h"
#include "Report/KTrakkWarper.h"
#include "engine/platform/FileUtil.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolHome.h"
#include "tools/tool/ToolInput.h"

namespace tool {
namespace {

int runReport(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string assets, home;
    long timeoutMs = 10000;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        // --res as every other command names the resource root; --assets is its older name.
        if ((a == "--res" || a == "--assets") && hasValue)
            assets = args[++i];
        else if (a == "--home" && hasValue)
            home = args[++i];
        else if (a == "--timeout" && hasValue)
            timeoutMs = std::atol(args[++i].c_str());
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "report: unknown option %s\n", a.c_str());
            return 2;
        } else
            positional.push_back(a);
    }
    if (positional.size() != 2 || timeoutMs <= 0) {
        std::fprintf(stderr,
                     "usage: noteblitz-tool report TABLE INFO [--res DIR] [--home DIR] [--timeout MS]\n"
                     "  INFO is key=value&key=value...; the record is cached under HOME/ktrakk/ and the\n"
                     "  cached records of TABLE are uploaded to the server kctrl.dat names for it.\n");
        return 2;
    }
    auto& files = eng::FileUtil::instance();
    files.setResourceRoot(assets.empty() ? defaultResourceRoot() : assets);
    if (!home.empty()) files.setWritablePath(home);
    std::string homeDir = files.getWritablePath();
    if (homeDir.size() > 1 && homeDir.back() == '/') homeDir.pop_back();
    host::HomeLock homeLock;
    if (!lockHome(homeDir, homeLock, "report")) return 1;
    // Records cached by the game and the tool's own go up under the home's id, never an empty
    // one that two homes would share.
    const std::string deviceId = homeDeviceId(homeDir);
    KTrakkHostHooks().getUUID = [deviceId] { return deviceId; };
    KTrakkHostHooks().getAndroidId = [deviceId] { return deviceId; };

    // A maintainer waits for one answer, not for the game's pacing between packets.
    KTrakkTimings timings;
    timings.connectTimeoutMs = timeoutMs;
    timings.readTimeoutMs = timeoutMs;
    timings.pauseMs = 0;
    KTrakkReporter::SetTimings(timings);

    std::mutex mutex;
    std::vector<std::string> written;
    std::vector<KTrakkUploadOutcome> uploads;
    KTrakkHostHooks().onCacheWritten = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        written.push_back(path);
    };
    KTrakkHostHooks().onUpload = [&](const KTrakkUploadOutcome& o) {
        std::lock_guard<std::mutex> lock(mutex);
        uploads.push_back(o);
    };

    KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance();
    warper->reportData(positional[0].c_str(), positional[1].c_str(), true);
    warper->waitIdle();
    KSingleton<KTrakkWarper>::Reset();  // the worker is done; stop it before the hooks go

    KTrakkHostHooks().onCacheWritten = nullptr;
    KTrakkHostHooks().onUpload = nullptr;
    for (const auto& w : written) std::printf("cached: %s\n", w.c_str());
    if (written.empty()) {
        std::printf("cached: none (undeclared table, missing keys or no product id; see the log)\n");
        return 1;
    }
    bool confirmed = false;
    for (const auto& u : uploads) {
        std::printf("upload: %s records=%d files=%zu status=%ld %s\n", u.url.c_str(), u.records,
                    u.files.size(), u.status,
                    u.confirmed ? "confirmed (result=1), files deleted" : "not confirmed, files kept");
        if (!u.confirmed && !u.error.empty()) std::printf("  reply: %s\n", u.error.c_str());
        confirmed = confirmed || u.confirmed;
    }
    if (uploads.empty()) std::printf("upload: nothing sent (sampling skipped every record)\n");
    return confirmed ? 0 : 3;
}

ToolCommandRegistrar reg({"report", "report TABLE INFO [--res DIR] [--home DIR] [--timeout MS]",
                          "send one report record through the cache to the collector", runReport});

}  // namespace
}  // namespace tool
