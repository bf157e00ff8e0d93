#pragma once
// The persistent key-value settings store.
//
// Values are typed (bool, int, float, text) and kept in memory; flush() makes them durable:
// the whole store is written to a temporary file beside the real one, synced, renamed over it
// and the directory synced, so a crash or kill at any moment leaves the old or the new
// content, never a torn file. A file that cannot be parsed at load is moved aside (renamed
// with a ".bad-<time>" suffix) with a log line, never silently discarded.
//
// Default file: <writable directory>/settings.json.
// Thread contract: main thread only.

#include <map>
#include <string>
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

    // Writes the store durably (see above). Returns false, with a log line, on I/O failure;
    // the in-memory values are kept so a later flush can succeed.
    bool flush();

    // Uses `path` as the backing file from now on and loads it (tests, --home).
    void openFile(const std::string& path);
    const std::string& filePath();

private:
    Settings() = default;
    void ensureLoaded();

    using Value = std::variant<bool, int, float, std::string>;
    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
};

}  // namespace eng
