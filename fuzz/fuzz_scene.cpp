// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Scene-file parser: any bytes must give a description or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::SceneDesc desc;
    std::string error;
    if (!eng::parseSceneFile(reinterpret_cast<const char*>(data), size, desc, error) && error.empty()) __builtin_trap();
    return 0;
}
