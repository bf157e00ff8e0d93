// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/ThreadPriority.h"

#include <cerrno>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace eng {

bool requestShortSlice(int microseconds) {
#ifdef __linux__
    // The kernel's sched_attr (the C library has no wrapper for sched_setattr).
    struct SchedAttr {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime;
        uint64_t deadline;
        uint64_t period;
    };
    // getpriority returns the nice value, which may itself be -1: errno tells them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return false;
    SchedAttr attr{};
    attr.size = sizeof(attr);
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = static_cast<uint64_t>(microseconds < 100 ? 100 : microseconds) * 1000u;
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
#else
    (void)microseconds;
    errno = ENOSYS;
    return false;
#endif
}

}  // namespace eng
