// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/tool/ToolHome.h"

#include <cstdio>

#include "desktop/JavaSide.h"
#include "engine/platform/FileUtil.h"

namespace tool {

// Turns the outcome of a lock attempt into go or stop for a command: a lock that was taken and one
// that cannot be had both give true, so true alone does not prove that the lock is held.
bool lockHome(const std::string& home, host::HomeLock& lock, const char* command) {
    std::string error;
    switch (lock.acquire(home, error)) {
    case host::HomeLock::Result::Locked: return true;
    case host::HomeLock::Result::HeldElsewhere:
        std::fprintf(stderr, "%s: the home %s is in use by the game or another tool; close it first\n", command,
                     home.c_str());
        return false;
    case host::HomeLock::Result::Unavailable:
        std::fprintf(stderr, "%s: the home %s cannot be locked (%s); going on without the lock\n", command,
                     home.c_str(), error.c_str());
        return true;
    }
    // A result matching none of the cases counts as a refusal.
    return false;
}

std::string homeDeviceId(const std::string& home) {
    return host::javaside::loadOrCreateUuid(eng::joinPath(home, "device-uuid"));
}

}  // namespace tool
