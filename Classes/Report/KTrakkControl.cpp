// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkControl.h"

#include "Report/KFunction.h"
#include "Report/KTrakkHost.h"
#include "engine/base/Log.h"

bool KTrakkControl::Initialize() {
    // The module path must already be set.
    std::string path = KFunction::GetModulePath() + "kctrl.dat";
    if (!ini_.LoadFile(path.c_str(), 1)) {
        eng::logError("ktrakk: control file %s not loaded", path.c_str());
        return false;
    }
    return true;
}

std::string KTrakkControl::GetServerUrl(int priority) const {
    const std::string& configured = KTrakkHostHooks().serverOverride;
    if (!configured.empty()) return configured;
    std::string key = "server" + std::to_string(priority);
    return ini_.Read("common", key.c_str(), kTrakkDefaultServer);
}
