// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The persistent key-value settings store.
//
// Values are typed (bool, int, float, text) and kept in memory; flush() makes them durable:
// the whole store is written to a temporary file beside the real one, synced, renamed over it
// and the directory synced, so a crash or kill at any moment leaves the old or the new
// content, never a torn file. Each write that reaches the disk is also written to the last
// good copy beside it ("<file>.bak"). A file that cannot be parsed at load, or that is no
// regular file of at most kSettingsFileLimit bytes, is moved aside (renamed with a
// ".bad-<time>" suffix), never silently discarded, and the store is restored from the last
// good copy, with an error line naming both; only when that is bad too does the store start
// empty. A single value that cannot be read (a number beyond double's range) costs only its
// key: it keeps its default, with a log line naming it. Temporaries a kill left behind are
// removed when the file is loaded.
//
// On disk the store is one JSON object; each value keeps its JSON type (true/false, an
// integer, a number with a fraction, a string), so a float stays a float across a reload.
// Reading a key as another type converts: numbers and bools between each other, text parsed as
// a decimal number (no number: the default), numbers and bools to their text.
//
// Default file: <writable directory>/settings.json, chosen and loaded on first use.
// Thread contract: meant for the main thread; every call takes the store's own lock, so a
// stray call from a worker is safe, only slow while a flush runs.

#include <map>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace eng {

class Settings {
public:
    static Settings& instance();

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInt(const std::string& key, int defaultValue = 0);
    float getFloat(const std::string& key, float defaultValue = 0.0f);
    std::string getString(const std::string& key, const std::string& defaultValue = "");

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void removeKey(const std::string& key);

    // Writes the store durably (see above). Returns false, with a log line, on I/O failure;
    // the in-memory values are kept so a later flush can succeed. On the thread a commit needs
    // (eng::onDurableCommitThread) it is flushSoon() and returns true.
    bool flush();
    // flush() on the store's writer thread: the caller (a frame being built) does not wait
    // for the disk. What is written is the store as it is when the writer takes it, so flushes
    // asked for before then are one write; a flush() meanwhile supersedes it. A failure is
    // logged. A kill before the write ends leaves the old file whole, as during any flush.
    void flushSoon();
    // Returns once no flushSoon is pending or being written (tests, exit, a new file). Not on
    // the thread a commit needs (eng::onDurableCommitThread), where it would wait for itself.
    void waitForWrites();
    // flushSoon(), then waits at most `bound` for the values as they are now to reach the
    // disk: what a player is told is kept must be kept, yet a stalled disk must not freeze the
    // game. TimedOut leaves the write to go on. On the thread a commit needs it is flushSoon()
    // and counts as Saved.
    enum class SaveResult { Saved, Failed, TimedOut };
    SaveResult flushAndWait(std::chrono::milliseconds bound);
    // The last good copy kept beside `path`.
    static std::string backupPath(const std::string& path) { return path + ".bak"; }
    ~Settings();
    // Flushes that reached the disk since start: what a kill can split is what took more than one.
    unsigned long flushCount();

    // Uses `path` as the backing file from now on and loads it (tests, --home); the values in
    // memory are replaced by the file's. An empty path goes back to the default file, loaded
    // lazily.
    void openFile(const std::string& path);
    const std::string& filePath();

private:
    Settings() = default;
    // The store as JSON text (REQUIRES: mutex_ held) and the serial of that snapshot.
    std::string snapshot();
    // Writes `bytes` to `path` unless a later snapshot is on disk already. REQUIRES: not
    // holding mutex_ (a write takes milliseconds; readers must not wait for it).
    bool writeSnapshot(const std::string& path, const std::string& bytes, unsigned long serial);
    void writerLoop();
    // Records how the write of snapshot `serial` ended and wakes flushAndWait. REQUIRES: not
    // holding mutex_.
    void noteWritten(unsigned long serial, bool ok);
    void ensureLoaded();   // REQUIRES: mutex_ held
    void loadFile();       // REQUIRES: mutex_ held
    // Reads `path` into values_; "" when it held a store, else why not. REQUIRES: mutex_ held
    std::string readStore(const std::string& path, bool& missing);

    using Value = std::variant<bool, int, float, std::string>;
    std::mutex mutex_;
    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
    std::atomic<unsigned long> flushes_{0};
    unsigned long serial_ = 0;          // snapshots taken (under mutex_)
    // The writer, under mutex_ but for writeMutex_.
    std::thread writer_;
    std::condition_variable wake_, idle_;
    bool pending_ = false;              // a flushSoon waits for the writer
    bool writing_ = false;
    bool stop_ = false;
    std::mutex writeMutex_;             // one write of the file at a time
    unsigned long writtenSerial_ = 0;   // under writeMutex_: the newest snapshot on disk
    unsigned long savedSerial_ = 0;     // under mutex_: the newest snapshot known on disk
    unsigned long failedSerial_ = 0;    // under mutex_: the newest snapshot whose write failed
};

}  // namespace eng
