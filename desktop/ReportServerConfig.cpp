// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/ReportServerConfig.h"

#include <cstdlib>
#include <sstream>

#include "Report/KIniWrap.h"
#include "Report/KTrakkHost.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace host {

// Builds the ordered list of INI files that may name a report server and stores the first usable
// address in KTrakkHostHooks().serverOverride. loadReportServerOverride drives this: it takes the
// candidates from reportConfigFiles, reads each in turn and has reportServerFromText reduce the
// text to an address or an empty string, where empty means "try the next file". If no file
// qualifies the override is cleared, so a repeated call also drops an address that an earlier one
// stored.
std::vector<std::string> reportConfigFiles() {
    std::vector<std::string> files;
    const char* home = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME counts as unset and HOME is tried instead; if neither is
    // absolute, no user file is listed.
    if (home && home[0] == '/') {
        files.push_back(std::string(home) + "/noteblitz/reports.ini");
    } else if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        files.push_back(std::string(h) + "/.config/noteblitz/reports.ini");
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::stringstream in(list);
    for (std::string dir; std::getline(in, dir, ':');)
        if (!dir.empty() && dir[0] == '/') files.push_back(dir + "/noteblitz/reports.ini");  // relative ones are ignored
    return files;
}

std::string reportServerFromText(const std::string& text, const std::string& where) {
    KIniWrap ini;
    if (!ini.Parse(text.c_str(), text.size())) {
        eng::logWarn("reports: %s is not an INI file; ignored", where.c_str());
        return {};
    }
    const std::string server = ini.Read("reports", "server", "");
    if (server.empty()) return {};
    const bool web = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0;
    bool plain = server.size() <= 2048;
    for (unsigned char c : server) plain = plain && c > 0x20 && c < 0x7f;
    if (!web || !plain) {
        eng::logWarn("reports: %s: server \"%s\" is not an http:// or https:// address; ignored", where.c_str(),
                     server.c_str());
        return {};
    }
    return server;
}

void loadReportServerOverride() {
    for (const std::string& file : reportConfigFiles()) {
        std::string text, error;
        const eng::FileReadStatus status = eng::readRegularFile(file, eng::kConfigFileLimit, text, &error);
        if (status == eng::FileReadStatus::Missing) continue;
        if (status != eng::FileReadStatus::Ok) {
            eng::logWarn("reports: %s; ignored", error.c_str());
            // A file that cannot be read does not end the search; a less important one may still
            // supply the address.
            continue;
        }
        const std::string server = reportServerFromText(text, file);
        if (server.empty()) continue;
        KTrakkHostHooks().serverOverride = server;
        eng::logInfo("reports: server %s (from %s)", server.c_str(), file.c_str());
        return;
    }
    KTrakkHostHooks().serverOverride.clear();
}

}  // namespace host
