// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Reading a file named on a tool's command line: "-" is standard input; anything else must be
// a regular file no larger than the caller's limit, checked before a byte is read, so a huge
// file, a device or a FIFO gets a clear refusal instead of filling the memory or blocking.

#include <cstddef>
#include <string>

namespace tool {

// The resource root a command uses without --res: the installed one, or the source tree's
// (see engine/platform/ResourceRoot.h). When none is found, says where it looked, on stderr.
std::string defaultResourceRoot();

// False with `error` (naming the file) when the input cannot be used.
bool readToolInput(const std::string& path, size_t limit, std::string& out, std::string& error);

}  // namespace tool
