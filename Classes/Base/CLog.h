// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The audio code's log: printf-style lines to the Android-style log at INFO priority under the
// tag "wavemix-info".
//
// Thread contract: callable from any thread, the mixing thread included; it formats into a
// buffer on the caller's stack and takes no lock of its own beyond the engine log's.

class CLog {
public:
    // At most 16381 characters are kept; longer messages are cut.
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The same line at DEBUG priority, for what repeats many times a second (the mixing
    // thread's timing notes): shown only when the log is asked for detail.
    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
