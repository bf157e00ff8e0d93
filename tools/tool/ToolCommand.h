// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Subcommands of noteblitz-tool. Each lives in its own file under tools/tool/ and registers
// itself with a static ToolCommandRegistrar; the executable links this library whole, so
// every registrar runs.

#include <string>
#include <vector>

namespace tool {

struct ToolCommand {
    std::string name;
    std::string usage;     // one line: "score TEXT"
    std::string summary;   // one line: what it is for
    int (*run)(const std::vector<std::string>& args);  // args after the subcommand name
};

std::vector<ToolCommand>& commands();

struct ToolCommandRegistrar {
    explicit ToolCommandRegistrar(ToolCommand command) { commands().push_back(std::move(command)); }
};

}  // namespace tool
