// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/platform/ResourceRoot.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

// Finds the folder that holds res/ by collecting candidate places and taking the first that
// contains it. The executable's folder leads to the first candidate, and the compiled-in paths
// follow when their macros are defined. A separate check refuses resource names that would climb
// out of their folder.
std::string executableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::vector<std::string> resourceRootCandidates() {
    std::vector<std::string> places;
    auto add = [&places](const fs::path& p) {
        if (p.empty()) return;
        std::error_code ec;
        // "/usr/bin/../share/noteblitz" becomes "/usr/share/noteblitz", so one folder spelled in
        // two ways is listed once.
        std::string full = fs::absolute(p, ec).lexically_normal().string();
        while (full.size() > 1 && full.back() == '/') full.pop_back();
        for (const auto& known : places)
            if (known == full) return;
        places.push_back(full);
    };
#ifdef NB_RESOURCE_DIR_FROM_BIN
    if (const std::string dir = executableDirectory(); !dir.empty()) add(fs::path(dir) / NB_RESOURCE_DIR_FROM_BIN);
#endif
#ifdef NB_INSTALL_RESOURCE_DIR
    add(NB_INSTALL_RESOURCE_DIR);
#endif
#ifdef NB_DEFAULT_ASSETS_DIR
    add(NB_DEFAULT_ASSETS_DIR);
#endif
    return places;
}

bool locateResourceRoot(std::string& root, std::string& error) {
    return locateResourceRoot(resourceRootCandidates(), root, error);
}

bool locateResourceRoot(const std::vector<std::string>& places, std::string& root, std::string& error) {
    for (const auto& place : places) {
        std::error_code ec;
        // With the error code, a place that is missing or cannot be examined counts as a miss and
        // the search goes on.
        if (fs::is_directory(fs::path(place) / "res", ec)) {
            root = place;
            return true;
        }
    }
    error = "cannot find the game's resources (a folder holding res/); searched:";
    for (const auto& place : places) error += "\n  " + place;
    error += "\nname the folder with --res DIR";
    return false;
}

bool isConfinedResourceName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

}  // namespace eng
