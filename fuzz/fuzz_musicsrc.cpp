// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The music version file on arbitrary bytes: a version that loads must be a plain name, since it
// becomes a directory of the note cache.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/Core/music/KMusicConfig.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    KMusicConfig cfg;
    bool ok = cfg.load(std::string(reinterpret_cast<const char*>(data), size));
    const std::string& v = cfg.getVersion();
    if (ok != !v.empty()) std::abort();
    if (ok && (v.find('/') != std::string::npos || v == "." || v == ".." || !KMusicConfig::IsSafeVersion(v)))
        std::abort();
    return 0;
}
