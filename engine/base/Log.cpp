// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/Log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

// Formats printf-style messages and delivers each as one finished line to the installed sink, or
// to stderr when there is none. The level functions pass through logv(), which drops lines below
// g_minimum before any formatting, then vformat() and emit(). androidLogPrint() makes its own
// prefix and joins at the last two steps. One mutex covers both delivering a line and replacing
// the sink.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
// Being a function-local static, the sink is constructed on first use, so logging works even from
// another file's static initialisers.
LogSink& sink() {
    static LogSink s;
    return s;
}
std::atomic<LogLevel> g_minimum{LogLevel::Debug};

void emit(const std::string& line) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sink()) {
        // The mutex is held here and is not recursive, so a sink must not call setLogSink() or log
        // a line that passes the level.
        sink()(line);
        return;
    }
    std::string out = line + "\n";
    ssize_t n = ::write(STDERR_FILENO, out.data(), out.size());
    (void)n;
}

std::string vformat(const char* format, va_list args) {
    char stackBuf[1024];
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for a
    // second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    if (n < 0) return std::string("<log format error>");
    // n leaves out the terminator: 1023 characters still fit the stack buffer, while 1024 take the
    // heap path.
    if (static_cast<size_t>(n) < sizeof stackBuf) return std::string(stackBuf, static_cast<size_t>(n));
    // The extra byte is for vsnprintf's terminator and is cut off below: a text of 1500 characters
    // gets 1501 bytes, then shrinks to 1500.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<size_t>(n));
    return big;
}

const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "D";
        case LogLevel::Info:
        case LogLevel::Notice: return "I";
        case LogLevel::Warn: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}

}  // namespace

void logv(LogLevel level, const char* format, va_list args) {
    if (level < g_minimum) return;
    emit(std::string(levelName(level)) + " " + vformat(format, args));
}

void log(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(level, format, args);
    va_end(args);
}

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(LogLevel::Info, format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(LogLevel::Error, format, args);
    va_end(args);
}

void logWarn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(LogLevel::Warn, format, args);
    va_end(args);
}

void logNotice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(LogLevel::Notice, format, args);
    va_end(args);
}

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(LogLevel::Debug, format, args);
    va_end(args);
}

int androidLogPrint(int priority, const char* tag, const char* format, ...) {
    static const char kLetters[] = "??VDIWEF";
    // The priority is the index, so 4 gives 'I'; 0, 1 and values outside the table give '?'.
    char letter = (priority >= 0 && priority < 8) ? kLetters[priority] : '?';
    // Fatal counts as Error, and verbose or lower values count as Debug.
    LogLevel level = priority >= ANDROID_LOG_ERROR ? LogLevel::Error
                   : priority == ANDROID_LOG_WARN  ? LogLevel::Warn
                   : priority == ANDROID_LOG_INFO  ? LogLevel::Info
                                                   : LogLevel::Debug;
    if (level < g_minimum) return 0;
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    emit(std::string(1, letter) + "/" + (tag ? tag : "") + ": " + text);
    // The length leaves out the letter and tag; a dropped line returned 0 above.
    return static_cast<int>(text.size());
}

void setLogSink(LogSink s) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(s);
}

void setLogLevel(LogLevel minimum) { g_minimum = minimum; }
LogLevel getLogLevel() { return g_minimum; }

bool parseLogLevel(const std::string& name, LogLevel& out) {
    static const struct {
        const char* name;
        LogLevel level;
    } kNames[] = {{"debug", LogLevel::Debug}, {"info", LogLevel::Info},       {"notice", LogLevel::Notice},
                  {"warn", LogLevel::Warn},   {"warning", LogLevel::Warn},    {"error", LogLevel::Error}};
    for (const auto& n : kNames) {
        if (name == n.name) {
            out = n.level;
            return true;
        }
    }
    // `out` keeps its old value when no name matches; matching is case-sensitive.
    return false;
}

}  // namespace eng
