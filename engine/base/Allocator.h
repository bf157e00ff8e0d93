// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// How the process's allocator treats the large blocks a game churns through.

namespace eng {

// Makes every allocation of at least 256 KB (decoded pictures, textures, scaled copies) a
// mapping of its own, given back to the system when freed. glibc otherwise raises its mapping
// threshold to the largest block freed so far, after which such blocks come from the heap,
// whose holes it keeps: over a session of levels that held some 25 MB more resident than was
// in use. The setting holds for every thread and arena; call it once, at start-up. False
// where the allocator is not glibc's (or a sanitizer's stands in for it).
bool returnLargeBlocksToTheSystem();

// The size from which returnLargeBlocksToTheSystem() maps blocks on their own.
constexpr unsigned long kLargeBlockBytes = 256 * 1024;

}  // namespace eng
