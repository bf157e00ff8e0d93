// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KDataFormat.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "Report/KFunction.h"
#include "Report/KText.h"
#include "engine/base/Log.h"

bool KTableFormat::ParseKeyNameAndType(const std::string& token, std::string& name, std::string& type) {
    std::string t = ktext::trimSpaces(token);
    size_t colon = t.find(':');
    // The first colon splits the token, so "a:b:c" gives the name "a" and the type "b:c".
    if (colon == std::string::npos) return false;
    name = t.substr(0, colon);
    type = t.substr(colon + 1);
    return !name.empty() && !type.empty();
}

// The first token is the table's name and index, the rest are its keys. A failure can leave the
// object half filled, so the caller has to throw it away, as KDataFormat::Parse does.
bool KTableFormat::ParseFormat(const std::string& line) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t b = line.find_first_not_of(' ', pos);
        if (b == std::string::npos) break;
        size_t e = line.find(' ', b);
        if (e == std::string::npos) e = line.size();
        tokens.push_back(line.substr(b, e - b));
        pos = e;
    }
    if (tokens.empty()) return false;
    std::string name, value;
    if (!ParseKeyNameAndType(tokens[0], name, value)) return false;
    name_ = name;
    index_ = static_cast<uint16_t>(std::atoi(value.c_str()));
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string key, type;
        if (!ParseKeyNameAndType(tokens[i], key, type)) return false;
        auto k = std::make_unique<KKeyFormat>(key, type);
        // Bit keys get their own list, which changes the numbering: in "T:3 a:int b:bit c:byte"
        // the positions are a = 0, c = 1, b = 2.
        if (strcasecmp(type.c_str(), "bit") == 0)
            bits_.push_back(std::move(k));
        else
            keys_.push_back(std::move(k));
    }
    return true;
}

const KKeyFormat* KTableFormat::GetKeyFormat(int position) const {
    if (position < 0) return nullptr;
    size_t p = static_cast<size_t>(position);
    if (p < keys_.size()) return keys_[p].get();
    // Past the non-bit keys the position counts on into the bit list: with two non-bit keys,
    // position 2 is bit key 0.
    p -= keys_.size();
    return p < bits_.size() ? bits_[p].get() : nullptr;
}

bool KDataFormat::Initialize() {
    std::string path = KFunction::GetModulePath() + "kfmt.dat";
    if (!LoadFile(path.c_str())) eng::logError("ktrakk: report format %s not loaded", path.c_str());
    return true;
}

bool KDataFormat::LoadFile(const char* path) {
    if (!path) return false;
    // The loader opens files with stdio, which needs a real file path, so the packaged file is
    // copied out first.
    std::string copy = KTrakkFile::getAndroidPath(path);
    if (copy.empty()) return false;
    char* buffer = nullptr;
    int size = 0;
    bool ok = KFunction::LoadFileToBuffer(copy.c_str(), &buffer, &size);
    bool result = ok && Parse(buffer, static_cast<size_t>(size));
    // Reached on success and failure alike, because a short read also leaves an allocated buffer
    // behind.
    KFunction::ReleaseBuffer(buffer);
    return result;
}

// A carriage return is dropped only when a line feed follows it. For "a\r\nb" the calls give "a"
// and position 3, then "b" and position 4, then npos, so a last line without a line feed is still
// delivered.
size_t KDataFormat::GetLine(const std::string& text, size_t pos, std::string& line) {
    if (pos >= text.size()) return std::string::npos;
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t stop = end;
    if (lf != std::string::npos && stop > pos && text[stop - 1] == '\r') --stop;
    line.assign(text, pos, stop - pos);
    return lf == std::string::npos ? text.size() : lf + 1;
}

bool KDataFormat::Parse(const char* text) {
    return text && Parse(text, std::strlen(text));
}

bool KDataFormat::Parse(const char* text, size_t length) {
    if (!text) return false;
    // Never beyond the given length, and a zero byte ends the text as it would a C string.
    std::string all(text, strnlen(text, length));
    std::string line;
    for (size_t pos = 0; (pos = GetLine(all, pos, line)) != std::string::npos;) {
        line = ktext::trimSpaces(line);
        if (line.empty()) continue;
        auto table = std::make_unique<KTableFormat>();
        if (!table->ParseFormat(line)) {
            eng::logError("ktrakk: bad format line: %s", line.c_str());
            return false;
        }
        // Lookups return the first match, so a second table with the same index or name could not
        // be reached by it. Names are compared without case, and tables from an earlier parse
        // count too.
        if (GetTableFormat(table->GetTableIndex()) || GetTableFormat(table->GetTableName().c_str())) {
            eng::logError("ktrakk: table %s:%u declared twice", table->GetTableName().c_str(),
                          static_cast<unsigned>(table->GetTableIndex()));
            return false;
        }
        tables_.push_back(std::move(table));
    }
    return true;
}

// The table is held by pointer, so the result stays valid when more tables are added, for as long
// as this object lives.
const KTableFormat* KDataFormat::GetTableFormat(uint16_t index) const {
    for (const auto& t : tables_)
        if (t->GetTableIndex() == index) return t.get();
    return nullptr;
}

const KTableFormat* KDataFormat::GetTableFormat(const char* name) const {
    if (!name) return nullptr;
    for (const auto& t : tables_)
        if (strcasecmp(t->GetTableName().c_str(), name) == 0) return t.get();
    return nullptr;
}

const KTableFormat* KDataFormat::GetTableFormatAt(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= tables_.size()) return nullptr;
    return tables_[static_cast<size_t>(position)].get();
}
