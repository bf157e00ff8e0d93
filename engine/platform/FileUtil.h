// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The file utility: the resource root, ordered search paths, whole-file reads and the
// writable directory.
//
// Names: a name beginning with "assets/" names the resource root (as on the platform, where
// packaged files live under assets/). A relative name is tried against every search path in
// the order they were added, then against the resource root itself. An absolute name is used
// as it is.
//
// Thread contract: configuration (setResourceRoot, addSearchPath, setWritablePath) happens on
// the main thread at start-up; reads and lookups are safe from any thread afterwards.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class FileUtil {
public:
    static FileUtil& instance();

    // The folder that holds res/ (no trailing separator needed).
    void setResourceRoot(const std::string& dir);
    const std::string& resourceRoot() const { return resourceRoot_; }

    // A relative path is taken relative to the resource root; duplicates are ignored.
    void addSearchPath(const std::string& path);
    std::vector<std::string> searchPaths() const;
    void clearSearchPaths();
    // Changes whenever the root or the search paths do, so a cache of resolved names (fonts)
    // knows when to look again.
    uint64_t searchGeneration() const { return searchGeneration_.load(std::memory_order_relaxed); }

    // The full path of an existing file for `name`, or "" when none exists.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;   // resolves like fullPathForFilename
    // The names of the regular files directly in folder `dir` (relative, found as a file name
    // is: under every search path and the root), each name once, sorted. A file "dir/NAME"
    // exists exactly when NAME is listed. For asking after many names at once: one listing per
    // folder where a lookup per name costs a stat per search path (a slow call in the page).
    std::vector<std::string> filesInFolder(const std::string& dir) const;
    static bool isAbsolutePath(const std::string& path);

    // Reads a whole file (resolved as above) through the bounded read below, with the limit of
    // a resource (kResourceFileLimit). `mode` is accepted for the platform's call shape ("r",
    // "rb"); both read bytes unchanged. Returns false when the file is missing, unreadable, not
    // a regular file or too large (logged with the reason); `out` is then empty.
    bool getFileData(const std::string& name, std::vector<uint8_t>& out, const char* mode = "rb") const;
    bool getFileData(const std::string& name, std::vector<uint8_t>& out, size_t limit) const;
    std::string getStringFromFile(const std::string& name) const;  // "" on failure

    // The writable directory, always ending in '/'. Default: $XDG_DATA_HOME/noteblitz/
    // (~/.local/share/noteblitz/), created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);      // tests and --home
    // The directory for what can be made again (the decoded-note cache), ending in '/':
    // $XDG_CACHE_HOME/noteblitz/ (~/.cache/noteblitz/), created on first use; once a writable
    // directory is set, "<writable>cache/", so a home given on the command line stays whole.
    std::string getCachePath() const;
    // Creates the directory and its parents; true if it exists afterwards.
    static bool createDirectory(const std::string& path);

private:
    FileUtil();
    std::string resolveRelative(const std::string& name) const;

    mutable std::mutex mutex_;
    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;   // absolute, each ending in '/'
    std::atomic<uint64_t> searchGeneration_{0};
    mutable std::string writablePath_;       // set lazily from XDG when not configured
    mutable std::string cachePath_;          // likewise; follows setWritablePath
};

// ---- Files from outside the package -----------------------------------------------------------
// What the game and the tools read from the player's home, the command line or a cache is
// refused unless it is a regular file within its kind's limit: a link to /dev/zero, a FIFO, a
// directory or a runaway file must give a clear error, never a hang or an exhausted memory.
// The limits, one per kind of file, all here:
constexpr size_t kSettingsFileLimit = size_t{1} << 20;      // settings.json
constexpr size_t kDeviceIdFileLimit = 4096;                 // device-uuid: one line
constexpr size_t kInputScriptFileLimit = size_t{16} << 20;  // a --input script
constexpr size_t kTableFileLimit = 2145728;                 // a game table, as much as a packed one holds
constexpr size_t kSceneFileLimit = size_t{16} << 20;        // a scene file
constexpr size_t kSystemTextFileLimit = size_t{64} << 10;   // os-release, user-dirs.dirs, a DMI value
constexpr size_t kResourceFileLimit = size_t{16} << 20;     // a picture, sprite sheet, sound or configuration
constexpr size_t kNoteCacheFileLimit = 44 + size_t{2} * 192000 * 4;  // a decoded note: 2 s of 16-bit stereo at 192 kHz
constexpr size_t kReportFileLimit = size_t{1} << 20;        // kfmt.dat, kctrl.dat, a report cache file
// (The mixer also holds a cached note to 2 s at the output rate in use, which is tighter.)
constexpr size_t kConfigFileLimit = size_t{64} << 10;       // reports.ini under the XDG config dirs

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, ReadError };

// Opens `path` for reading if it names a regular file of at most `limit` bytes; the
// descriptor is blocking and close-on-exec. The open never blocks (a FIFO is seen and
// refused). Returns -1 with `status` (and, when given, `error`: the path and the reason).
int openRegularFile(const std::string& path, size_t limit, FileReadStatus& status, std::string* error = nullptr);
// Reads the whole of such a file into `out` (empty unless Ok). A file that grows past the
// limit while being read is refused as TooLarge.
FileReadStatus readRegularFile(const std::string& path, size_t limit, std::string& out, std::string* error = nullptr);
const char* fileReadStatusText(FileReadStatus status);   // "is not a regular file", ...
// Renames a bad file of the home out of the way ("<path>.bad-<time>[-n]"), so the player's
// data is kept for a look and the game can start afresh. The new name, or "" on failure.
std::string moveFileAside(const std::string& path);

// Replaces the file at `path` with `bytes` so that a crash, a kill or a full disk leaves
// either the old content or the new, never a mix or a truncated file: the bytes go to a
// temporary file beside the target (a name unique to this process and call, so writers of
// the same directory never clash), which is synced, renamed over the target, and then the
// directory is synced so the rename itself survives a power cut. The old file is never
// opened for writing. On failure the temporary is removed and `error` names the step
// (create, write, sync, close, rename, directory sync), the file and the errno text. A
// failed directory sync is reported, but the new content is then already in place.
// `mode` is the new file's permission bits (before the umask); `failed`, when given, is set to
// the step that failed (None on success). Whatever sits at `path` (a link, a FIFO) is never
// opened: the rename replaces a link itself rather than writing through it, and the temporary
// is created with O_EXCL | O_NOFOLLOW | O_NONBLOCK, so a link or a pipe planted at its name
// makes the write fail instead of block or leave the folder.
enum class DurableWriteStep { None, Create, Write, Sync, Close, Rename, DirectorySync };
bool writeFileDurably(const std::string& path, const void* bytes, size_t size, std::string& error, unsigned mode = 0644,
                      DurableWriteStep* failed = nullptr);

// Removes the temporaries that writeFileDurably left beside `path` when a kill stopped it
// (".<name>.<pid>-<random>.<n>.tmp" of a process that is gone); those of live processes are left to
// them. Returns how many were removed.
int removeStaleTemporaries(const std::string& path);

// Where the file system is a working copy of another store (a browser page's files live in
// memory and are committed to IndexedDB), a durable write is durable only once committed
// there: the hook runs after the directory sync, and its false fails the write at that step
// with the hook's `error`. REQUIRES of the hook: any thread; it blocks until committed. Null: none.
using DurableCommitHook = bool (*)(const std::string& dir, std::string& error);
void setDurableCommitHook(DurableCommitHook hook);
// The thread a commit needs for itself (a page's main thread, where IndexedDB's write-back
// runs) must not wait for a commit: not in the hook, nor for a lock or a writer that another
// thread holds across one, or both wait until the hook gives up. The check says whether the
// calling thread is that one; null (the default): no thread is.
using DurableCommitThreadCheck = bool (*)();
void setDurableCommitThread(DurableCommitThreadCheck isCommitThread);
bool onDurableCommitThread();

// Names this process apart from every other, also across page visits: the process id and a
// random part drawn once.
std::string processToken();

// Joins with exactly one '/' between the parts.
std::string joinPath(const std::string& a, const std::string& b);
// The user's data directory for this game: $XDG_DATA_HOME/noteblitz or ~/.local/share/noteblitz.
std::string defaultUserDataDir();
// The user's cache directory for this game: $XDG_CACHE_HOME/noteblitz or ~/.cache/noteblitz.
std::string defaultUserCacheDir();

}  // namespace eng
