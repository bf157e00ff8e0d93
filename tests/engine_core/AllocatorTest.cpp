// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
// Blocks the allocator holds as mappings of their own.
size_t mappedBlocks() { return mallinfo2().hblks; }

// A large block freed must not move the threshold: the next one of that size is mapped on its
// own again (and given back when freed) instead of being carved from the heap, where its hole
// would stay resident.
TEST(Allocator, LargeBlocksStayMappingsOfTheirOwnAfterOneIsFreed) {
    if (!eng::returnLargeBlocksToTheSystem()) GTEST_SKIP() << "not glibc's allocator";
    for (const size_t bytes : {eng::kLargeBlockBytes, size_t{1300 * 1024}, size_t{6 << 20}}) {
        for (int round = 0; round < 3; ++round) {
            const size_t before = mappedBlocks();
            void* block = std::malloc(bytes);
            ASSERT_TRUE(block);
            std::memset(block, 1, bytes);
            EXPECT_EQ(mappedBlocks(), before + 1) << bytes << " bytes, round " << round;
            std::free(block);
            EXPECT_EQ(mappedBlocks(), before) << "given back when freed";
        }
    }
    const size_t before = mappedBlocks();
    void* small = std::malloc(eng::kLargeBlockBytes / 4);
    ASSERT_TRUE(small);
    EXPECT_EQ(mappedBlocks(), before) << "smaller blocks come from the heap";
    std::free(small);
}
#endif

}  // namespace
