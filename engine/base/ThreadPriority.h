// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Scheduling asks for threads whose work is due at a moment (the frame loop, the mixer).

namespace eng {

// Asks the kernel to give the calling thread time slices of about `microseconds` (at least
// 100): a thread woken for a deadline then runs at once instead of after the slice of the task
// that holds its core. Keeps the thread's nice value. Kernels whose scheduler takes no slice
// request accept and ignore it. Needs no privilege. False (errno set) when refused or not on
// Linux.
bool requestShortSlice(int microseconds);

}  // namespace eng
