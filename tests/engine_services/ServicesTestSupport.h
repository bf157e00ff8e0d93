// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Small helpers shared by the engine-services tests: a scratch directory, whole-file I/O and
// a capture of log lines.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace svc_test {

class TempDir {
public:
    // Under `base`, or the system's temporary directory when empty.
    explicit TempDir(const std::string& base = "") {
        std::filesystem::path parent = base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
        // mkdtemp replaces the six X characters in this buffer, so it must be a writable string.
        // On failure the path is left empty.
        std::string pattern = (parent / "nb-services-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        // The error-code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
    // An output stream creates a file but not its folders, so the parents are made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened adds nothing, so it reads as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

// Captures every log line while alive; restores stderr afterwards.
class LogCapture {
public:
    LogCapture() {
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { eng::setLogSink({}); }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& part) const {
        // Searches the copy that lines() makes under the lock. Holding the mutex here as well
        // would deadlock, as it is not recursive.
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace svc_test
