// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The settings store's loader on any file content: never a crash or a hang, and a store it
// loaded writes out to a file that loads back to the same store (flush is idempotent).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/storage/Settings.h"
#include "fuzz/FuzzScratch.h"

static std::string readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeScratch("settings.json", data, size);
    eng::Settings& s = eng::Settings::instance();
    s.openFile(path);
    // Every type of read over keys the game uses, converting whatever type was stored.
    for (const char* key : {"GameTimes", "CurRecord", "CurStar", "lightopacity", "CurCoin"}) {
        (void)s.getInt(key, 1);
        (void)s.getFloat(key, 1.0f);
        (void)s.getBool(key, true);
        (void)s.getString(key, "x");
    }
    if (!s.flush()) abort();
    const std::string first = readBack(path);
    s.openFile(path);
    if (!s.flush()) abort();
    if (readBack(path) != first) abort();
    return 0;
}
