// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/storage/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace eng {
namespace {

// Iterative: a file nested thousands deep must be refused, not overflow the stack. Not the
// full-precision number parser: it reads "0e40" as -2.4e229, and the default one is exact
// enough for what is stored (floats, which survive a 1-ulp error in the double).
constexpr unsigned kParseFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;
// A file holding more numbers out of range than this is no store of ours: moved aside whole.
constexpr int kMaxRepairs = 64;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                     rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

// "a/b.json" gives "a", "/b.json" gives "/" and a bare "b.json" gives ".", so the result is never
// empty for these forms.
std::string parentDirectory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Parses `text`; a number too large for a double (which fails the whole parse) is replaced by
// null in `text`, so that only its key falls back to its default. Returns the parse result.
rapidjson::ParseErrorCode parseRepairing(std::string& text, rapidjson::Document& doc) {
    for (int repairs = 0;; ++repairs) {
        doc.Parse<kParseFlags>(text.data(), text.size());
        // Each pass parses the whole text again and mends one number, so the limit also bounds the
        // work: after 64 repairs a further oversized number is returned as the error.
        if (!doc.HasParseError() || doc.GetParseError() != rapidjson::kParseErrorNumberTooBig || repairs == kMaxRepairs)
            return doc.GetParseError();
        // For this error the offset is where the number starts, so the scan below runs from there
        // to the number's end.
        size_t begin = doc.GetErrorOffset();
        size_t end = begin;
        if (end < text.size() && text[end] == '-') ++end;
        while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0') ++end;
        if (end - begin < 4) return doc.GetParseError();   // no room for "null": leave the error
        // Padding keeps the length of the text, so later error offsets still fit the file: "1e999"
        // becomes "null" and one space.
        text.replace(begin, end - begin, std::string("null") + std::string(end - begin - 4, ' '));
    }
}

// A leading decimal number of `text`; false when there is none.
bool parseNumber(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reports overflow only through errno and does not clear it on success, so an old
    // ERANGE would otherwise reject a good number. Trailing text is ignored: "12px" gives 12.
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    out = v;
    return true;
}

// A double beyond float's range becomes the infinity a float overflows to; the plain
// conversion would be undefined.
float toFloat(double v) {
    // 1e39 becomes infinity. NaN fails both comparisons and passes through the cast as NaN.
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Converts without the undefined behaviour of an out-of-range cast: 3e9 gives 2147483647, -2.7 is
// cut to -2, and NaN, which has no nearest int, gives the fallback.
int clampToInt(double v, int fallback) {
    if (std::isnan(v)) return fallback;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

void Settings::ensureLoaded() {
    if (loaded_) return;
    // Set before loading, so a missing or unreadable file is tried once and the store then stays
    // empty instead of reading the disk on each access.
    loaded_ = true;
    if (path_.empty()) path_ = FileUtil::instance().getWritablePath() + "settings.json";
    loadFile();
}

std::string Settings::readStore(const std::string& path, bool& missing) {
    values_.clear();
    missing = false;
    std::string text, error;
    switch (readRegularFile(path, kSettingsFileLimit, text, &error)) {
        case FileReadStatus::Ok: break;
        case FileReadStatus::Missing: missing = true; return "does not exist";
        default: return error.substr(std::min(error.size(), path.size() + 1));
    }
    rapidjson::Document doc;
    if (parseRepairing(text, doc) != rapidjson::kParseErrorNone)
        return std::string("cannot be parsed (") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
               std::to_string(doc.GetErrorOffset()) + ")";
    if (!doc.IsObject()) return "does not hold a JSON object";
    // Counted rather than compared iterators: rapidjson's iterator comparison is ambiguous in C++20.
    auto members = doc.MemberBegin();
    for (rapidjson::SizeType i = 0, n = doc.MemberCount(); i < n; ++i) {
        const auto& member = members[i];
        std::string key(member.name.GetString(), member.name.GetStringLength());
        const auto& v = member.value;
        if (v.IsBool())
            values_[key] = v.GetBool();
        else if (v.IsInt())
            values_[key] = v.GetInt();
        else if (v.IsNumber())
            values_[key] = toFloat(v.GetDouble());
        else if (v.IsString())
            values_[key] = std::string(v.GetString(), v.GetStringLength());
        else if (v.IsNull())
            log(LogLevel::Warn, "settings: %s: key \"%s\" holds no readable value; its default is used",
                path.c_str(), key.c_str());
        else
            log(LogLevel::Warn, "settings: %s: key \"%s\" holds no bool, number or text; ignored", path.c_str(),
                key.c_str());
    }
    return "";
}

void Settings::loadFile() {
    if (const int stale = removeStaleTemporaries(path_))
        log(LogLevel::Info, "settings: removed %d unfinished write(s) of %s left by an earlier run", stale, path_.c_str());
    removeStaleTemporaries(backupPath(path_));
    bool missing = false;
    const std::string why = readStore(path_, missing);
    if (why.empty() || missing) return;   // read, or a first run with nothing saved yet
    const std::string aside = moveFileAside(path_);
    const std::string moved = aside.empty() ? std::string("cannot be moved aside (") + std::strerror(errno) + ")"
                                            : "moved aside to " + aside;
    const std::string backup = backupPath(path_);
    bool backupMissing = false;
    const std::string backupWhy = readStore(backup, backupMissing);
    if (backupWhy.empty()) {
        log(LogLevel::Error, "settings: %s %s; %s; restored from its last good copy %s", path_.c_str(), why.c_str(),
            moved.c_str(), backup.c_str());
        return;
    }
    log(LogLevel::Error, "settings: %s %s; %s; its last good copy %s %s; starting empty", path_.c_str(), why.c_str(),
        moved.c_str(), backup.c_str(), backupWhy.c_str());
}

void Settings::openFile(const std::string& path) {
    // Called before the lock is taken, because it locks mutex_ itself and that mutex is not
    // recursive.
    waitForWrites();   // a pending write belongs to the file open until now
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    // Values set but not flushed are dropped here, not carried into the new file.
    values_.clear();
    loaded_ = false;
    if (!path_.empty()) ensureLoaded();
}

const std::string& Settings::filePath() {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    return path_;
}

bool Settings::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    return values_.count(key) != 0;
}

void Settings::removeKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    // Changes memory only; the key stays in the file until the next flush.
    values_.erase(key);
}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    // NaN is neither zero nor a meaningful true, so it yields the default.
    if (auto* f = std::get_if<float>(&v)) return std::isnan(*f) ? defaultValue : *f != 0.0f;
    const auto& s = std::get<std::string>(v);
    if (s == "true") return true;
    if (s == "false") return false;
    double d;
    // Other spellings go through the number parser: "0" is false, "2" is true, and "yes" has no
    // number and yields the default.
    return parseNumber(s, d) ? d != 0.0 : defaultValue;
}

int Settings::getInt(const std::string& key, int defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    // The fraction is cut off and values beyond int's range stop at its limits, as in
    // clampToInt().
    if (auto* f = std::get_if<float>(&v)) return clampToInt(*f, defaultValue);
    double d;
    return parseNumber(std::get<std::string>(v), d) ? clampToInt(d, defaultValue) : defaultValue;
}

float Settings::getFloat(const std::string& key, float defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
    double d;
    return parseNumber(std::get<std::string>(v), d) ? toFloat(d) : defaultValue;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    char buf[32];
    // Nine significant digits are enough to get the same float back from the text; 0.1f reads as
    // "0.100000001".
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::get<float>(v)));
    return buf;
}

void Settings::setBool(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Loading must come before the assignment: loadFile() clears values_, so a first load after it
    // would wipe the new value. The other setters follow the same order.
    ensureLoaded();
    values_[key] = value;
}

void Settings::setInt(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    values_[key] = value;
}

void Settings::setFloat(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    values_[key] = value;
}

void Settings::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    values_[key] = value;
}

std::string Settings::snapshot() {
    // Loading first matters: flushing a store never read would replace the saved file with
    // whatever little was set in this run.
    ensureLoaded();
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        // Double() prints 2.0f as "2.0", with its fraction, which is why loadFile() finds a float
        // there and not an int.
        if (auto* b = std::get_if<bool>(&value))
            writer.Bool(*b);
        else if (auto* i = std::get_if<int>(&value))
            writer.Int(*i);
        else if (auto* f = std::get_if<float>(&value))
            writer.Double(static_cast<double>(*f));
        else {
            const auto& s = std::get<std::string>(value);
            writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        }
    }
    writer.EndObject();
    buffer.Put('\n');
    // Counted under mutex_, so a higher serial means a later state of the store.
    ++serial_;
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool Settings::writeSnapshot(const std::string& path, const std::string& bytes, unsigned long serial) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (serial <= writtenSerial_) {   // newer values are on disk already
        noteWritten(serial, true);
        return true;
    }
    FileUtil::createDirectory(parentDirectory(path));
    std::string error;
    DurableWriteStep failed;
    // A directory that cannot be synced still holds the new file; only a power cut could undo it.
    if (!writeFileDurably(path, bytes.data(), bytes.size(), error, 0644, &failed) &&
        failed != DurableWriteStep::DirectorySync) {
        log(LogLevel::Error, "settings: %s", error.c_str());
        noteWritten(serial, false);
        return false;
    }
    // The copy follows the file, so it is never older than the last write but one.
    if (!writeFileDurably(backupPath(path), bytes.data(), bytes.size(), error, 0644, &failed) &&
        failed != DurableWriteStep::DirectorySync)
        log(LogLevel::Error, "settings: last good copy not written: %s", error.c_str());
    writtenSerial_ = serial;
    ++flushes_;
    noteWritten(serial, true);
    return true;
}

void Settings::noteWritten(unsigned long serial, bool ok) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unsigned long& mark = ok ? savedSerial_ : failedSerial_;
        mark = std::max(mark, serial);
    }
    idle_.notify_all();
}

Settings::SaveResult Settings::flushAndWait(std::chrono::milliseconds bound) {
    // A browser page's writes reach IndexedDB only once its main thread returns to the browser,
    // so a wait there for the writer would only run out: the writer takes it, and commits it
    // as soon as this frame ends.
    if (onDurableCommitThread()) {
        (void)bound;
        flushSoon();
        return SaveResult::Saved;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The writer's next snapshot carries every value set so far.
    const unsigned long wanted = serial_ + 1;
    pending_ = true;
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
    const bool done = idle_.wait_for(lock, bound, [&] { return savedSerial_ >= wanted || failedSerial_ >= wanted; });
    if (!done) return SaveResult::TimedOut;
    return savedSerial_ >= wanted ? SaveResult::Saved : SaveResult::Failed;
}

bool Settings::flush() {
    // A write here would wait for the writer's commit in flight, which waits for this thread.
    if (onDurableCommitThread()) {
        flushSoon();
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const std::string bytes = snapshot();
    const unsigned long serial = serial_;
    const std::string path = path_;
    pending_ = false;   // this write carries whatever a pending one would have
    lock.unlock();
    // A waitForWrites may be waiting for the pending write this one took over.
    idle_.notify_all();
    return writeSnapshot(path, bytes, serial);
}

void Settings::flushSoon() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
    // The thread is started by the first request only. It needs mutex_ to begin, so it waits until
    // this call has returned.
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
}

void Settings::writerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The condition is checked before sleeping, so a request made before the thread gets here
        // is not missed. If flush() has taken the request over, the thread goes back to sleep.
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (!pending_) return;   // stopping with nothing to write
        // Cleared before the snapshot, so a request arriving during the disk write sets it again
        // and gets a pass of its own.
        pending_ = false;
        // Covers the time when pending_ is already false but the file is not yet written; without
        // it waitForWrites() would return too early.
        writing_ = true;
        const std::string bytes = snapshot();
        const unsigned long serial = serial_;
        const std::string path = path_;
        lock.unlock();
        writeSnapshot(path, bytes, serial);
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

void Settings::waitForWrites() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

Settings::~Settings() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that the writer cannot check its condition, miss the change and
        // then sleep through the notification. Only a requested write is finished here; values set
        // without any flush are not saved.
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();   // a pending write is finished first
}

unsigned long Settings::flushCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushes_;
}

}  // namespace eng
