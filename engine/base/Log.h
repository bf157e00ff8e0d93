// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The engine's log. Everything goes to stderr, one line per call, with a level prefix.
// Safe to call from any thread (each line is written with a single write).
//
// Levels, lowest first: Debug (per-frame and per-tap detail), Info (what a run did), Notice
// (the few start-up lines a player sees by default; printed with the "I" prefix), Warn, Error.

#include <cstdarg>
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Notice, Warn, Error };

void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logv(LogLevel level, const char* format, va_list args);
// Shorthand for the common informational line.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Android-style priorities, for code written against the platform's log call.
enum AndroidLogPriority { ANDROID_LOG_VERBOSE = 2, ANDROID_LOG_DEBUG = 3, ANDROID_LOG_INFO = 4,
                          ANDROID_LOG_WARN = 5, ANDROID_LOG_ERROR = 6, ANDROID_LOG_FATAL = 7 };
// Writes "<P>/<tag>: <text>" (P one of V D I W E F).
int androidLogPrint(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Tests capture log lines through a sink; it sees the finished line without the newline.
// Passing an empty function restores stderr. The sink is called under the log's lock.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
// Lines below this level are dropped (default Debug: everything; the host lowers the noise to
// Notice unless asked otherwise). Safe to call from any thread.
void setLogLevel(LogLevel minimum);
LogLevel getLogLevel();
// "debug", "info", "notice", "warn" (or "warning"), "error"; false for anything else.
bool parseLogLevel(const std::string& name, LogLevel& out);

}  // namespace eng
