// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/Allocator.h"

#include <cstdlib>   // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NB_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NB_SANITIZER_ALLOCATOR 1
#endif

namespace eng {

bool returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__) && !defined(NB_SANITIZER_ALLOCATOR)
    // Setting the threshold fixes it (and the heap's trim threshold) for the rest of the run.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1;
#else
    return false;
#endif
}

}  // namespace eng
