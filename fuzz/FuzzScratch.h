// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A scratch directory for fuzz targets that must go through a file (the loaders under test
// take paths), on /dev/shm where it exists so the writes and syncs cost little. Emptied
// before every input, so that files moved aside by one input do not pile up.
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"

namespace fuzz {

inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::error_code ec;
        std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/nb-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) abort();
        eng::setLogSink([](const std::string&) {});   // the loaders' log lines are expected noise
        // Kept apart from `dir`, which is destroyed before this handler runs.
        static const std::string* const leftover = new std::string(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*leftover, ec);
        });
        return pattern;
    }();
    return dir;
}

inline void emptyScratch() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratchDir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    emptyScratch();
    const std::string path = scratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzz
