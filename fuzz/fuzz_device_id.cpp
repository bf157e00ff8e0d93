// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The device-id loader on any file content: it always answers a 36-character id, and the id
// it stored is the one the next start reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/JavaSide.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeScratch("device-uuid", data, size);
    const std::string id = host::javaside::loadOrCreateUuid(path);
    if (id.size() != 36) abort();
    if (host::javaside::loadOrCreateUuid(path) != id) abort();
    return 0;
}
