// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/platform/AssetManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace eng {
namespace {

// The name relative to the resource root, or "" (with `ok` false) when the name would leave
// the root. Asset names come from data files, so they are checked rather than trusted.
std::string relativeName(const std::string& name, bool& ok) {
    static const std::string kAssets = "assets/";
    std::string rel = name == "assets"                                   ? std::string()
                      : name.compare(0, kAssets.size(), kAssets) == 0 ? name.substr(kAssets.size())
                                                                       : name;
    // Tested after the prefix is cut, so "assets//etc" becomes "/etc" and is refused.
    ok = !FileUtil::isAbsolutePath(rel);
    size_t start = 0;
    // Compares whole components: "a/../b" is refused at its second one, while "a/..b" passes.
    while (ok && start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        if (rel.compare(start, slash - start, "..") == 0 && slash - start == 2) ok = false;
        start = slash + 1;
    }
    return ok ? rel : std::string();
}

}  // namespace

Asset::Asset(std::string path, int fd, int64_t length) : path_(std::move(path)), fd_(fd), length_(length) {}

Asset::~Asset() {
    if (fd_ >= 0) ::close(fd_);
}

int Asset::read(void* buffer, size_t count) {
    if (fd_ < 0) return -1;
    int64_t left = length_ - position_;
    if (left <= 0 || count == 0) return 0;
    // The cap of 1073741824 bytes per call keeps the result within int; a larger request gets a
    // short read.
    size_t want = std::min<size_t>({count, static_cast<size_t>(left), static_cast<size_t>(1) << 30});
    ssize_t n;
    do {
        // pread takes the position as an argument and leaves the descriptor's own offset alone, so
        // position_ is the only record of progress.
        n = ::pread(fd_, buffer, want, position_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    position_ += n;
    return static_cast<int>(n);
}

int Asset::openFileDescriptor(int64_t* outStart, int64_t* outLength) const {
    // Opened again by name, so checked again: the file may have been swapped for a pipe.
    FileReadStatus status;
    int fd = openRegularFile(path_, kResourceFileLimit, status);
    if (fd < 0) return -1;
    if (outStart) *outStart = 0;
    if (outLength) *outLength = length_;
    return fd;
}

AssetManager& AssetManager::instance() {
    static AssetManager manager;
    return manager;
}

std::unique_ptr<Asset> AssetManager::open(const std::string& name) const {
    bool ok = false;
    std::string rel = relativeName(name, ok);
    if (!ok || rel.empty()) {
        log(LogLevel::Warn, "asset: refused name \"%s\"", name.c_str());
        return nullptr;
    }
    std::string path = joinPath(FileUtil::instance().resourceRoot(), rel);
    // A pipe or a device at an asset's name must neither block the open nor be read forever.
    FileReadStatus status;
    std::string error;
    int fd = openRegularFile(path, kResourceFileLimit, status, &error);
    if (fd < 0) {
        if (status != FileReadStatus::Missing) log(LogLevel::Error, "asset: %s", error.c_str());
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<Asset>(new Asset(std::move(path), fd, static_cast<int64_t>(st.st_size)));
}

std::vector<std::string> AssetManager::listDirectory(const std::string& dir) const {
    std::vector<std::string> names;
    bool ok = false;
    std::string rel = relativeName(dir, ok);
    if (!ok) {
        log(LogLevel::Warn, "asset: refused directory \"%s\"", dir.c_str());
        return names;
    }
    std::string path = joinPath(FileUtil::instance().resourceRoot(), rel);
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (::stat(joinPath(path, n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(std::move(n));
    }
    ::closedir(d);
    // readdir gives no particular order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng
