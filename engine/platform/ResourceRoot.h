// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Finding the resource root (the folder that holds res/) of an installed or a built program.
//
// The places, in order: beside the executable (NB_RESOURCE_DIR_FROM_BIN, "../share/noteblitz"
// for an install under any prefix, so a relocated or staged install finds its own copy), the
// install directory compiled in (NB_INSTALL_RESOURCE_DIR), and the source tree's assets/
// (NB_DEFAULT_ASSETS_DIR) for programs run from their build folder.

#include <string>
#include <vector>

namespace eng {

// The folder of the running executable ("" when it cannot be read).
std::string executableDirectory();

// The places searched, in order, each a normalised absolute path; duplicates are dropped.
std::vector<std::string> resourceRootCandidates();

// The first candidate that holds a res/ folder. On failure `error` names every place searched.
bool locateResourceRoot(std::string& root, std::string& error);
bool locateResourceRoot(const std::vector<std::string>& places, std::string& root, std::string& error);

// True when `name` is a relative resource name that cannot leave the folder it is resolved
// against: not absolute, no ".." segment, no empty name.
bool isConfinedResourceName(const std::string& name);

}  // namespace eng
