// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The option parsers of the host and of noteblitz-tool's subcommands on any arguments (one per
// line of the input; the first byte picks the parser): accepted or refused, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/HostOptions.h"
#include "tools/tool/ToolOptionParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> args(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') args.emplace_back();
        else if (data[i] != '\0') args.back().push_back(static_cast<char>(data[i]));
    }
    switch (data[0] % 3) {
        case 0: (void)tool::parseRenderSongOptions(args); break;
        case 1: (void)tool::parseSimulateOptions(args); break;
        default: {
            // A tool's own options around the host's, as a subcommand walks its arguments.
            host::HostOptions options;
            std::string error;
            for (size_t i = 0; i < args.size(); ++i) {
                const host::OptionResult r = host::parseHostOption(args, i, options, error);
                if (r == host::OptionResult::Error && error.empty()) abort();
                if (r == host::OptionResult::Error) break;
                if (r == host::OptionResult::Consumed) --i;   // index points past what it took
            }
        }
    }
    return 0;
}
