// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The option parsers of the subcommands that have one of their own, reachable without running
// the command (for the fuzz target). True when `args` (those after the subcommand's name) parse.

#include <string>
#include <vector>

namespace tool {

bool parseRenderSongOptions(const std::vector<std::string>& args);
bool parseSimulateOptions(const std::vector<std::string>& args);

}  // namespace tool
