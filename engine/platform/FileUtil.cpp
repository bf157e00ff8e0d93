// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/platform/FileUtil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <random>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"

namespace eng {

namespace fs = std::filesystem;

// Turns resource names into paths of existing files, reads files whole under a size limit, and
// replaces files on disk through a synced temporary. A read by name goes through
// fullPathForFilename, then readRegularFile and openRegularFile; FileUtil's mutex is held for the
// lookup only, not for the reading. Writes go through writeFileDurably, whose temporaries carry
// processToken in their names. removeStaleTemporaries parses those same names, so the two must
// change together. The commit hook and the thread check are process-wide, and a hook affects only
// writes that reach their last step after it is set.
std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    // Exactly one of the two meeting slashes is dropped: "a/" and "/b" give "a/b".
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

std::string defaultUserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG value is ignored. HOME is tried next, then /tmp, so with neither
    // set the result is "/tmp/.local/share/noteblitz". Nothing is created here; getWritablePath
    // does that.
    if (xdg && *xdg && xdg[0] == '/') return joinPath(xdg, "noteblitz");
    const char* home = std::getenv("HOME");
    return joinPath(home && *home ? home : "/tmp", ".local/share/noteblitz");
}

std::string defaultUserCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg && xdg[0] == '/') return joinPath(xdg, "noteblitz");
    const char* home = std::getenv("HOME");
    return joinPath(home && *home ? home : "/tmp", ".cache/noteblitz");
}

const char* fileReadStatusText(FileReadStatus status) {
    switch (status) {
        case FileReadStatus::Ok: return "was read";
        case FileReadStatus::Missing: return "does not exist";
        case FileReadStatus::NotRegular: return "is not a regular file";
        case FileReadStatus::TooLarge: return "is larger than its limit";
        case FileReadStatus::ReadError: return "cannot be read";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status lacks its text.
    return "cannot be read";
}

static void describe(std::string* error, const std::string& path, FileReadStatus status, const std::string& detail) {
    if (!error) return;
    *error = path + " " + fileReadStatusText(status);
    if (!detail.empty()) *error += " (" + detail + ")";
}

int openRegularFile(const std::string& path, size_t limit, FileReadStatus& status, std::string* error) {
    // Non-blocking only for the open itself: opening a FIFO for reading would otherwise wait
    // for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Building the message may change errno, so it is kept here and put back for the caller.
        const int saved = errno;
        // ENOTDIR means that a parent in the path is not a directory, as in "settings.json/x", so
        // the file cannot exist and counts as Missing.
        status = saved == ENOENT || saved == ENOTDIR ? FileReadStatus::Missing : FileReadStatus::ReadError;
        describe(error, path, status, std::strerror(saved));
        errno = saved;
        return -1;
    }
    struct stat st {};
    // The checks ask the open descriptor rather than the path, so the file that was judged is the
    // one that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        status = FileReadStatus::ReadError;
        describe(error, path, status, std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        status = FileReadStatus::NotRegular;
        describe(error, path, status,
                 S_ISDIR(st.st_mode) ? "a directory" : S_ISFIFO(st.st_mode) ? "a pipe" : "a device or socket");
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        // A file of exactly `limit` bytes passes: with a limit of 4096, 4096 bytes are accepted
        // and 4097 refused.
        status = FileReadStatus::TooLarge;
        describe(error, path, status,
                 std::to_string(st.st_size) + " bytes, at most " + std::to_string(limit) + " allowed");
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // The one exit that leaves the descriptor open; the caller owns it and must close it.
        status = FileReadStatus::Ok;
        return fd;
    }
    ::close(fd);
    return -1;
}

FileReadStatus readRegularFile(const std::string& path, size_t limit, std::string& out, std::string* error) {
    out.clear();
    FileReadStatus status;
    int fd = openRegularFile(path, limit, status, error);
    if (fd < 0) return status;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = FileReadStatus::ReadError;
            describe(error, path, status, std::strerror(errno));
            break;
        }
        if (n == 0) break;
        // The size seen at opening was only a snapshot, so the total is checked again before each
        // append and `out` never exceeds the limit. With a limit of 100000, a read of 65536 bytes
        // is kept, and a following one of 40000 would make 105536 and ends as TooLarge.
        if (out.size() + static_cast<size_t>(n) > limit) {
            status = FileReadStatus::TooLarge;
            describe(error, path, status, "grew past " + std::to_string(limit) + " bytes while read");
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // Drops what was read before a failure, so a caller never sees part of a file.
    if (status != FileReadStatus::Ok) out.clear();
    return status;
}

std::string moveFileAside(const std::string& path) {
    const std::string stamp = path + ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside = stamp;
    struct stat st {};
    // The stamp counts whole seconds, so a second bad file within the same second gets "-1", the
    // next "-2". lstat does not follow links, so a dangling link also counts as a taken name and
    // is not overwritten by the rename.
    for (int i = 1; ::lstat(aside.c_str(), &st) == 0; ++i) aside = stamp + "-" + std::to_string(i);
    return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

namespace {
// Atomic because durable writes may load it on any thread while another sets it; null means no
// hook.
std::atomic<DurableCommitHook> g_commitHook{nullptr};
std::atomic<DurableCommitThreadCheck> g_commitThread{nullptr};
}  // namespace

bool writeFileDurably(const std::string& path, const void* bytes, size_t size, std::string& error, unsigned mode,
                      DurableWriteStep* failed) {
    using Step = DurableWriteStep;
    // The names are indexed by the enumerator's value, so their order must match DurableWriteStep;
    // the empty first entry stands for None.
    auto fail = [&](Step step, const std::string& file, int err) {
        static const char* const names[] = {"", "create", "write", "sync", "close", "rename", "sync directory"};
        error = std::string("cannot ") + names[static_cast<int>(step)] + " " + file + ": " + std::strerror(err);
        if (failed) *failed = step;
        return false;
    };
    error.clear();
    if (failed) *failed = Step::None;
    frametrace::Scope t("durable write", path.substr(path.rfind('/') + 1));
    const size_t slash = path.rfind('/');
    // "save.json" gives ".", "/save.json" gives "/" and "/home/p/save.json" gives "/home/p".
    // Keeping one character when the slash is at 0 stops the root from becoming an empty name.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Shared by all calls in the process, so two threads writing the same target get different
    // temporaries.
    static std::atomic<unsigned> serial{0};
    // The leading dot and the suffix keep the temporary out of every listing of real files.
    const std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + base +
                             "." + processToken() + "." + std::to_string(serial.fetch_add(1)) + ".tmp";
    // For "/d/save.json" in process 812 the name is like "/d/.save.json.812-0a1b2c3d.0.tmp". It
    // lies in the target's own folder because a rename cannot cross file systems.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    static_cast<mode_t>(mode));
    if (fd < 0) return fail(Step::Create, temp, errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here to the rename a failure only records its step and errno, so that the descriptor is
    // closed and the temporary removed in one place.
    Step step = Step::None;
    const char* data = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno; ENOSPC gives the message a reason and keeps
            // the loop from spinning.
            if (n == 0) errno = ENOSPC;
            step = Step::Write;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename does, or a power cut could leave the new name
    // on a file without its content.
    if (step == Step::None && ::fsync(fd) != 0) step = Step::Sync;
    // Taken before close, which may change errno. The close runs after a failed step too, but its
    // own error counts only when nothing failed earlier.
    int saved = errno;
    if (::close(fd) != 0 && step == Step::None) {
        step = Step::Close;
        saved = errno;
    }
    if (step == Step::None && ::rename(temp.c_str(), path.c_str()) != 0) {
        step = Step::Rename;
        saved = errno;
    }
    if (step != Step::None) {
        ::unlink(temp.c_str());
        // A failed rename is reported against the target, earlier steps against the temporary. The
        // saved errno is used because unlink may have changed the current one.
        return fail(step, step == Step::Rename ? path : temp, saved);
    }
    // The new content is already at `path`. A failure from here on returns false but does not
    // bring the old file back.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return fail(Step::DirectorySync, dir, errno);
    const bool synced = ::fsync(dfd) == 0;
    saved = errno;
    ::close(dfd);
    if (!synced) return fail(Step::DirectorySync, dir, saved);
    // Loaded once into a local, so a hook cleared by another thread between the test and the call
    // cannot lead to a null call.
    if (DurableCommitHook hook = g_commitHook.load()) {
        std::string why;
        if (!hook(dir, why)) {
            error = "cannot commit " + path + ": " + why;
            // A refused commit has no step of its own and is reported as DirectorySync; the hook's
            // text in `error` tells the two apart.
            if (failed) *failed = Step::DirectorySync;
            return false;
        }
    }
    return true;
}

int removeStaleTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    // The closing dot keeps the temporaries of "save.json2" from matching "save.json".
    const std::string prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    const std::string own = processToken();
    std::error_code ec;
    int removed = 0;
    // A folder that cannot be opened gives an empty iteration, so the result is 0.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The 4 is the length of ".tmp". Requiring more than prefix and suffix together leaves at
        // least one character between them, so the substr below cannot underflow.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        // What lies between is "<pid>-<random>.<n>" (or "<pid>.<n>" of earlier versions);
        // anything else is not ours to remove.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        // The last dot parts the token from the counter: "812-0a1b2c3d.0" gives "812-0a1b2c3d" and
        // "0". The counter must be there and be all digits.
        const size_t dot = middle.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size() ||
            middle.find_first_not_of("0123456789", dot + 1) != std::string::npos)
            continue;
        const std::string token = middle.substr(0, dot);
        // npos means a bare process id, which is accepted; 0 means that no id leads the token,
        // which is refused. Otherwise a '-' and lowercase hex digits must follow, as processToken
        // writes them.
        const size_t digits = token.find_first_not_of("0123456789");
        if (digits == 0 || (digits != std::string::npos &&
                            (token[digits] != '-' || token.find_first_not_of("0123456789abcdef", digits + 1) !=
                                                         std::string::npos)))
            continue;
        // This process's own temporaries may belong to a write under way on another thread.
        if (token == own) continue;
        // strtol stops at the '-', so "812-0a1b2c3d" gives 812.
        const long pid = std::strtol(token.c_str(), nullptr, 10);
        // Zero must not reach kill, where it means the caller's whole process group instead of one
        // process.
        if (pid <= 0) continue;
        // Alive (perhaps writing now), or a process we cannot judge: left alone.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code rmEc;
        if (entry.is_regular_file(rmEc) && fs::remove(entry.path(), rmEc)) ++removed;
    }
    return removed;
}

void setDurableCommitHook(DurableCommitHook hook) { g_commitHook.store(hook); }

void setDurableCommitThread(DurableCommitThreadCheck isCommitThread) { g_commitThread.store(isCommitThread); }

bool onDurableCommitThread() {
    DurableCommitThreadCheck check = g_commitThread.load();
    return check != nullptr && check();
}

std::string processToken() {
    // The process id alone repeats where every process has the same one (a browser page's is
    // always 42): a random part drawn once per program keeps two runs' temporaries apart. The
    // id is asked each time, so a forked child differs from its parent.
    static const std::string random = [] {
        std::random_device device;
        char text[16];
        // removeStaleTemporaries accepts only lowercase hex after the '-', so a change of this
        // format must be made there too.
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
        return std::string(text);
    }();
    return std::to_string(::getpid()) + "-" + random;
}

FileUtil& FileUtil::instance() {
    static FileUtil util;
    return util;
}

FileUtil::FileUtil() {
#ifdef NB_DEFAULT_ASSETS_DIR
    // Holds until setResourceRoot is called. Without the macro the root starts empty, and names
    // then resolve against the working directory.
    resourceRoot_ = NB_DEFAULT_ASSETS_DIR;
#endif
}

// Search paths added earlier are stored in full and do not move with the root, so the root must be
// set before relative paths are added.
void FileUtil::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++searchGeneration_;
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    // "/opt/g/../h/" becomes "/opt/h/", and the loop below then strips the last slash but leaves a
    // bare "/" alone. If no absolute path can be formed, `dir` is kept as given.
    resourceRoot_ = ec ? dir : p.lexically_normal().string();
    while (resourceRoot_.size() > 1 && resourceRoot_.back() == '/') resourceRoot_.pop_back();
}

void FileUtil::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++searchGeneration_;
    std::string full = isAbsolutePath(path) ? path : joinPath(resourceRoot_, path);
    // The closing slash lets lookups append a name directly, and makes "x" and "x/" the same entry
    // in the duplicate check.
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
    ++searchGeneration_;
    searchPaths_.clear();
}

bool FileUtil::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

static bool isRegularFile(const std::string& p) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtil::resolveRelative(const std::string& name) const {
    // REQUIRES: mutex_ held.
    static const std::string kAssets = "assets/";
    // The prefix goes straight to the root and skips the search paths, so none of them can
    // override such a name. With the root "/opt/g", "assets/res/a.png" is looked for only at
    // "/opt/g/res/a.png".
    if (name.compare(0, kAssets.size(), kAssets) == 0) {
        std::string p = joinPath(resourceRoot_, name.substr(kAssets.size()));
        return isRegularFile(p) ? p : std::string();
    }
    // The first hit wins, so a path added earlier hides the same name in later ones and in the
    // root.
    for (const auto& sp : searchPaths_) {
        std::string p = sp + name;
        if (isRegularFile(p)) return p;
    }
    std::string p = joinPath(resourceRoot_, name);
    return isRegularFile(p) ? p : std::string();
}

std::string FileUtil::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    // Uses neither the root nor the search paths, so it needs no lock.
    if (isAbsolutePath(name)) return isRegularFile(name) ? name : std::string();
    std::lock_guard<std::mutex> lock(mutex_);
    return resolveRelative(name);
}

bool FileUtil::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

std::vector<std::string> FileUtil::filesInFolder(const std::string& dir) const {
    std::vector<std::string> folders;
    {
        // Only the folder names are gathered under the lock; the slow directory listing runs
        // without it and does not hold up lookups on other threads.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& sp : searchPaths_) folders.push_back(sp + dir);
        folders.push_back(joinPath(resourceRoot_, dir));
    }
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A folder missing under one search path is simply skipped. The error-code forms keep a
        // failed listing from throwing; the names found so far stay.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
        }
    }
    // unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool FileUtil::getFileData(const std::string& name, std::vector<uint8_t>& out, const char* /*mode*/) const {
    // The limit is a size_t, so this picks the overload below and does not call itself.
    return getFileData(name, out, kResourceFileLimit);
}

bool FileUtil::getFileData(const std::string& name, std::vector<uint8_t>& out, size_t limit) const {
    out.clear();
    std::string path = fullPathForFilename(name);
    // A name that resolves to nothing returns before the log call; only a file that was found but
    // could not be read is logged.
    if (path.empty()) return false;
    std::string bytes;
    std::string error;
    if (readRegularFile(path, limit, bytes, &error) != FileReadStatus::Ok) {
        log(LogLevel::Error, "%s", error.c_str());
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string FileUtil::getStringFromFile(const std::string& name) const {
    std::vector<uint8_t> data;
    // An empty file and a failed read both give "", so callers that must tell them apart need
    // getFileData.
    if (!getFileData(name, data)) return {};
    return std::string(data.begin(), data.end());
}

std::string FileUtil::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writablePath_.empty()) {
        writablePath_ = defaultUserDataDir() + "/";
        // createDirectory is static and takes no lock, so it can be called with mutex_ held. The
        // path is kept and returned even when creation fails, and later calls do not try again.
        if (!createDirectory(writablePath_)) log(LogLevel::Error, "cannot create writable directory %s", writablePath_.c_str());
    }
    return writablePath_;
}

std::string FileUtil::getCachePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // setWritablePath fills cachePath_, and this branch is then skipped: the directory is not
    // created here, so code that writes to the cache must create it.
    if (cachePath_.empty()) {
        cachePath_ = defaultUserCacheDir() + "/";
        if (!createDirectory(cachePath_)) log(LogLevel::Error, "cannot create cache directory %s", cachePath_.c_str());
    }
    return cachePath_;
}

void FileUtil::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    writablePath_ = dir;
    if (writablePath_.empty() || writablePath_.back() != '/') writablePath_ += '/';
    cachePath_ = writablePath_ + "cache/";   // made when the cache is first written
    if (!createDirectory(writablePath_)) log(LogLevel::Error, "cannot create writable directory %s", writablePath_.c_str());
}

bool FileUtil::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a directory that already exists, so its result is not
    // used and the state afterwards decides. A plain file at `path` gives false.
    return fs::is_directory(path, ec);
}

}  // namespace eng
