// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host's command-line parser on any arguments (one per line of the input): it either
// accepts them or names what is wrong, and never applies anything half-way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/HostOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"noteblitz"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else if (data[i] != '\0') {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    host::HostOptions options;
    std::string error;
    const bool ok = host::parseHostOptions(static_cast<int>(args.size()), argv.data(), options, error);
    if (!ok && error.empty()) abort();
    (void)host::hostOptionsHelp();
    return 0;
}
