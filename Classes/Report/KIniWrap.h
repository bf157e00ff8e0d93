// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A small INI store for the control file and the report server's replies. Section and key
// names are kept in ASCII lower case, so lookups ignore case; values keep theirs. There are
// no comment lines: anything that is neither a header nor key=value fails the parse.

#include <map>
#include <string>

class KIniWrap {
public:
    using Section = std::map<std::string, std::string>;
    using SectionMap = std::map<std::string, Section>;

    // Copies the packaged file into the writable directory and parses the copy. Mode 1 takes
    // the bytes as text; no other mode is understood.
    bool LoadFile(const char* path, int mode);
    // Lines after the first '[' are read; a bad line ends the parse with false, keeping the
    // entries before it.
    bool Parse(const char* text);
    bool Parse(const char* text, size_t length);

    bool AddItem(const std::string& section, const std::string& key, const std::string& value);

    int Read(const char* section, const char* key, int defaultValue) const;
    std::string Read(const char* section, const char* key, const char* defaultValue) const;
    // Hex bytes: yields the decoded length (half the text); decodes only when room suffices.
    // 0 when the key is missing or the text is not even-length hexadecimal.
    int Read(const char* section, const char* key, unsigned char* buffer, int room) const;

    void Write(const char* section, const char* key, int value);
    void Write(const char* section, const char* key, const char* value);
    void Write(const char* section, const char* key, const unsigned char* bytes, int count);

    void Clear() {
        sections_.clear();
        current_.clear();
    }
    const SectionMap& ReadAll() const { return sections_; }
    // Sections and keys in map order, each line ended by a lone carriage return.
    bool ToString(std::string& out) const;
    bool SaveFile(const char* path, int mode) const;

private:
    // One line from [pos, end): returns the position after it, or end when none remains.
    size_t GetLine(const std::string& text, size_t pos, std::string& line) const;
    bool ProcessLine(const std::string& line);
    bool ParseLine(const std::string& line, std::string& key, std::string& value) const;
    const std::string* find(const char* section, const char* key) const;

    std::string current_;
    SectionMap sections_;
};
