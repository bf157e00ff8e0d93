// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The report format file: one line per report table, "name:index key:type key:type ...".
// Bit keys are kept apart and come after every other key wherever a key position is meant.
// One KDataFormat per process (KSingleton<KDataFormat>); it is read-only once loaded, so
// the worker and the callers may look tables up concurrently.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KKeyFormat {
public:
    KKeyFormat(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}
    const std::string& GetName() const { return name_; }
    const std::string& GetType() const { return type_; }

private:
    std::string name_;
    std::string type_;
};

class KTableFormat {
public:
    bool ParseFormat(const std::string& line);
    static bool ParseKeyNameAndType(const std::string& token, std::string& name, std::string& type);

    uint16_t GetTableIndex() const { return index_; }
    const std::string& GetTableName() const { return name_; }
    int GetKeyCount() const { return static_cast<int>(keys_.size() + bits_.size()); }
    int GetBitCount() const { return static_cast<int>(bits_.size()); }
    // Position in key order: non-bit keys first, then bit keys. None outside the range.
    const KKeyFormat* GetKeyFormat(int position) const;

private:
    std::string name_;
    uint16_t index_ = 0;
    std::vector<std::unique_ptr<KKeyFormat>> keys_;  // non-bit, file order
    std::vector<std::unique_ptr<KKeyFormat>> bits_;  // bit, file order
};

class KDataFormat {
public:
    // Loads the module path + "kfmt.dat"; true even when that fails, so the singleton exists
    // and record writes fail one by one with a log line.
    bool Initialize();
    bool Initialize(const char* text) { return Parse(text); }
    bool LoadFile(const char* path);
    bool Parse(const char* text);
    bool Parse(const char* text, size_t length);
    // One line starting at pos: yields the position after it, or npos when pos is at the end.
    static size_t GetLine(const std::string& text, size_t pos, std::string& line);

    const KTableFormat* GetTableFormat(uint16_t index) const;
    const KTableFormat* GetTableFormat(const char* name) const;
    int GetTableCount() const { return static_cast<int>(tables_.size()); }
    const KTableFormat* GetTableFormatAt(int position) const;

private:
    std::vector<std::unique_ptr<KTableFormat>> tables_;
};
