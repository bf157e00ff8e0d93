// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host's --input script parser on any text: events or a message naming the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptEvent> events;
    std::string error;
    if (!host::parseInputScript(text, "fuzz", events, error) && error.rfind("fuzz:", 0) != 0) abort();
    host::InputScriptPlayer player(std::move(events));
    (void)player;
    return 0;
}
