#include "engine/platform/FileUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/base/Log.h"

namespace eng {

namespace fs = std::filesystem;

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

std::string defaultUserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && xdg[0] == '/') return joinPath(xdg, "noteblitz");
    const char* home = std::getenv("HOME");
    return joinPath(home && *home ? home : "/tmp", ".local/share/noteblitz");
}

FileUtil& FileUtil::instance() {
    static FileUtil util;
    return util;
}

FileUtil::FileUtil() {
#ifdef NB_DEFAULT_ASSETS_DIR
    resourceRoot_ = NB_DEFAULT_ASSETS_DIR;
#endif
}

void FileUtil::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    resourceRoot_ = ec ? dir : p.lexically_normal().string();
    while (resourceRoot_.size() > 1 && resourceRoot_.back() == '/') resourceRoot_.pop_back();
}

void FileUtil::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string full = isAbsolutePath(path) ? path : joinPath(resourceRoot_, path);
    if (full.empty() || full.back() != '/') full += '/';
    for (const auto& p : searchPaths_)
        if (p == full) return;
    searchPaths_.push_back(full);
}

std::vector<std::string> FileUtil::searchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtil::clearSearchPaths() {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_.clear();
}

bool FileUtil::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

static bool isRegularFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtil::resolveRelative(const std::string& name) const {
    // REQUIRES: mutex_ held.
    static const std::string kAssets = "assets/";
    if (name.compare(0, kAssets.size(), kAssets) == 0) {
        std::string p = joinPath(resourceRoot_, name.substr(kAssets.size()));
        return isRegularFile(p) ? p : std::string();
    }
    for (const auto& sp : searchPaths_) {
        std::string p = sp + name;
        if (isRegularFile(p)) return p;
    }
    std::string p = joinPath(resourceRoot_, name);
    return isRegularFile(p) ? p : std::string();
}

std::string FileUtil::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (isAbsolutePath(name)) return isRegularFile(name) ? name : std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    return resolveRelative(name);
}

bool FileUtil::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

bool FileUtil::getFileData(const std::string& name, std::vector<uint8_t>& out, const char* /*mode*/) const {
    out.clear();
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

std::string FileUtil::getStringFromFile(const std::string& name) const {
    std::vector<uint8_t> data;
    if (!getFileData(name, data)) return {};
    return std::string(data.begin(), data.end());
}

std::string FileUtil::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writablePath_.empty()) {
        writablePath_ = defaultUserDataDir() + "/";
        if (!createDirectory(writablePath_)) log(LogLevel::Error, "cannot create writable directory %s", writablePath_.c_str());
    }
    return writablePath_;
}

void FileUtil::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = dir;
    if (writablePath_.empty() || writablePath_.back() != '/') writablePath_ += '/';
    if (!createDirectory(writablePath_)) log(LogLevel::Error, "cannot create writable directory %s", writablePath_.c_str());
}

bool FileUtil::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

}  // namespace eng
