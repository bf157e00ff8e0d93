// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KFunction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace {

// The mutex and the path are local statics, built on first use, so they are ready even for a
// caller that runs during static initialization.
std::mutex& modulePathMutex() {
    static std::mutex m;
    return m;
}

std::string& modulePath() {
    static std::string path = "/mnt/sdcard/ktrakk/";
    return path;
}

}  // namespace

void KFunction::SetModulePath(const char* path) {
    std::lock_guard<std::mutex> lock(modulePathMutex());
    modulePath() = std::string(path ? path : "") + "/";
}

std::string KFunction::GetModulePath() {
    std::lock_guard<std::mutex> lock(modulePathMutex());
    // The copy is made while the lock is held, so a later SetModulePath cannot disturb the
    // caller's string.
    return modulePath();
}

bool KFunction::LoadFileToBuffer(const char* path, char** buffer, int* size) {
    if (!path || !buffer || !size) return false;
    *buffer = nullptr;
    *size = 0;
    std::string bytes;
    if (eng::readRegularFile(path, eng::kReportFileLimit, bytes) != eng::FileReadStatus::Ok) return false;
    *size = static_cast<int>(bytes.size());
    *buffer = new char[bytes.size() + 1];
    std::memcpy(*buffer, bytes.data(), bytes.size());
    (*buffer)[bytes.size()] = '\0';
    return true;
}

// On a short read the buffer is still handed over, zero-terminated after the bytes that arrived,
// so the caller must release it even when the result is false.
bool KFunction::LoadFileToBuffer(std::FILE* file, char** buffer, int size) {
    if (!file || !buffer || size < 0) return false;
    *buffer = new char[static_cast<size_t>(size) + 1];
    size_t got = std::fread(*buffer, 1, static_cast<size_t>(size), file);
    (*buffer)[got] = '\0';
    return got == static_cast<size_t>(size);
}

void KFunction::ReleaseBuffer(char* buffer) {
    // Must match the new[] of the loader; a null pointer is harmless.
    delete[] buffer;
}

bool KFunction::WriteBufferToFile(const char* path, const void* bytes, int n) {
    if (!path || n < 0 || (n > 0 && !bytes)) return false;
    std::string error;
    eng::DurableWriteStep failed;
    // The cache file is complete once renamed; a directory that cannot be synced does not undo that.
    return eng::writeFileDurably(path, bytes, static_cast<size_t>(n), error, 0600, &failed) ||
           failed == eng::DurableWriteStep::DirectorySync;
}

void KFunction::DeleteFile(const char* path) {
    if (path) ::unlink(path);
}

std::string KFunction::GetTrakkCacheDirectory(int /*productId*/) {
    std::string dir = eng::joinPath(eng::FileUtil::instance().getWritablePath(), "ktrakk");
    if (!eng::FileUtil::createDirectory(dir))
        eng::logError("ktrakk cache directory %s cannot be created", dir.c_str());
    // The path is returned even when creation failed; later writes into it then fail on their own.
    return dir;
}

bool KFunction::IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A zero byte is refused because the system calls would stop there and open a different,
    // shorter name.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string KTrakkFile::copyData(const std::string& path) {
    std::vector<std::string> parts = split(path, "/");
    std::string base = parts.empty() ? path : parts.back();
    if (base.empty()) return std::string();
    std::vector<uint8_t> bytes;
    if (!eng::FileUtil::instance().getFileData(path, bytes, "r")) {
        eng::logError("ktrakk: packaged file %s cannot be read", path.c_str());
        return std::string();
    }
    // Only the base name survives, so packaged files of the same name in different folders share
    // one copy and the last one written wins.
    std::string copy = eng::joinPath(getFileWritablePath(), base);
    if (!KFunction::WriteBufferToFile(copy.c_str(), bytes.data(), static_cast<int>(bytes.size()))) {
        eng::logError("ktrakk: cannot copy %s to %s", path.c_str(), copy.c_str());
        return std::string();
    }
    return copy;
}

std::string KTrakkFile::getFileWritablePath() {
    return eng::FileUtil::instance().getWritablePath();
}

std::vector<std::string> KTrakkFile::split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> out;
    if (delimiter.empty()) {
        out.push_back(text);
        return out;
    }
    // The added delimiter closes the last piece, so one loop handles all of them: "a/b" becomes
    // "a/b/" and gives "a" and "b", while "x/" gives "x" and an empty piece.
    std::string s = text + delimiter;
    size_t start = 0;
    for (size_t pos; (pos = s.find(delimiter, start)) != std::string::npos; start = pos + delimiter.size())
        out.push_back(s.substr(start, pos - start));
    return out;
}

bool KEnumFileEx::Enum(const std::string& dir, const std::string& pattern, std::vector<std::string>& out) {
    std::regex re;
    try {
        re = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        // Patterns are built by the library itself; a bad one is a programming error, but
        // listing nothing is the safe answer in release builds.
        eng::logError("KEnumFileEx: bad pattern %s", pattern.c_str());
        return true;
    }
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be opened counts as empty.
    if (!d) return true;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        struct stat st {};
        // The check is relative to the open directory and does not follow links, so symbolic
        // links, subdirectories, "." and ".." are skipped.
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (std::regex_match(name, re)) out.push_back(name);
    }
    ::closedir(d);
    return true;
}

// The result can be passed as start for the next piece, which gives the same value as one call
// over both pieces joined. Empty input returns start unchanged.
uint32_t CRC32(uint32_t start, const void* bytes, size_t n) {
    if (!bytes || n == 0) return start;
    uLong crc = start;
    const Bytef* p = static_cast<const Bytef*>(bytes);
    while (n > 0) {  // zlib takes a uInt length
        uInt chunk = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        crc = crc32(crc, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<uint32_t>(crc);
}
