// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The INI parser over arbitrary bytes; every stored name must be lower case and readable back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Report/KIniWrap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KIniWrap ini;
    ini.Parse(reinterpret_cast<const char*>(data), size);
    unsigned char buffer[16];
    for (const auto& [section, keys] : ini.ReadAll()) {
        for (const auto& [key, value] : keys) {
            for (char c : section + key)
                if (c >= 'A' && c <= 'Z') __builtin_trap();
            if (ini.Read(section.c_str(), key.c_str(), "\x01") != value) __builtin_trap();
            ini.Read(section.c_str(), key.c_str(), buffer, static_cast<int>(sizeof buffer));
        }
    }
    std::string text;
    ini.ToString(text);
    return 0;
}
