// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <thread>

#include "engine/base/ThreadPriority.h"

namespace {

#ifdef __linux__
// The slice the kernel reports for the calling thread, in ns; 0 where it keeps none.
uint64_t reportedSlice() {
    struct {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t utilMin, utilMax;
    } attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof(attr), 0) != 0) return UINT64_MAX;
    return attr.runtime;
}

// Asking for a slice must not undo the thread's nice value (sched_setattr sets both at once),
// and the kernel must take the request as built, with its floor of 100 us.
TEST(ThreadPriority, AShortSliceKeepsTheNiceValue) {
    std::thread([] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 3), 0);   // lowering one's own priority needs no right
        struct Case {
            int askedUs;
            uint64_t sliceNs;
        };
        for (const Case& c : {Case{300, 300000}, Case{20, 100000}}) {
            ASSERT_TRUE(eng::requestShortSlice(c.askedUs)) << "errno " << errno;
            errno = 0;
            EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 3);
            EXPECT_EQ(errno, 0);
            const uint64_t slice = reportedSlice();
            // Kernels without slice requests report none; the others the slice asked for.
            if (slice != 0) {
                EXPECT_EQ(slice, c.sliceNs) << c.askedUs;
            }
        }
    }).join();
}
#endif

}  // namespace
