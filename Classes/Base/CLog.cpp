// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Base/CLog.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/Log.h"

namespace {
constexpr int kBufferSize = 16384;
// Leaves room for a terminator and the line end the platform log may add.
constexpr int kMaxChars = 16381;
}  // namespace

void CLog::log(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, kMaxChars + 1, format, args);
    va_end(args);
    eng::androidLogPrint(eng::ANDROID_LOG_INFO, "wavemix-info", "%s", buffer);
}

void CLog::debug(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, kMaxChars + 1, format, args);
    va_end(args);
    eng::androidLogPrint(eng::ANDROID_LOG_DEBUG, "wavemix-info", "%s", buffer);
}
