// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KIniWrap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Report/KFunction.h"
#include "Report/KText.h"
#include "engine/base/Log.h"

namespace {

// Folds ASCII letters only, so the locale cannot change which keys match.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool KIniWrap::LoadFile(const char* path, int mode) {
    if (!path) return false;
    eng::logInfo("load File  before  %s  ", path);
    std::string copy = KTrakkFile::getAndroidPath(path);
    eng::logInfo("load File end %s  ", copy.c_str());
    // Old entries go before the new file is read, so a failed load does not leave the previous
    // contents in place.
    Clear();
    char* buffer = nullptr;
    int size = 0;
    bool ok = KFunction::LoadFileToBuffer(copy.c_str(), &buffer, &size);
    bool result = false;
    // A file of two bytes or fewer is turned down before parsing.
    if (ok && size > 2) {
        if (mode == 1 && buffer[0] != '\0') result = Parse(buffer, static_cast<size_t>(size));
    } else {
        eng::logInfo("LoadFile error  %d   %d ", ok ? 1 : 0, size);
    }
    KFunction::ReleaseBuffer(buffer);
    return result;
}

bool KIniWrap::Parse(const char* text) {
    return text && Parse(text, std::strlen(text));
}

bool KIniWrap::Parse(const char* text, size_t length) {
    if (!text) return false;
    std::string all(text, strnlen(text, length));
    // Anything before the first bracket is skipped, such as a byte order mark. Text without a
    // bracket fails and changes nothing.
    size_t pos = all.find('[');
    if (pos == std::string::npos) return false;
    // Only the current section is reset. Entries already stored remain, so parsing a second text
    // merges it in and overwrites equal keys.
    current_.clear();
    std::string line;
    while (pos < all.size()) {
        pos = GetLine(all, pos, line);
        line = ktext::trimSpaces(line);
        if (line.empty()) continue;
        if (!ProcessLine(line)) return false;
    }
    return true;
}

size_t KIniWrap::GetLine(const std::string& text, size_t pos, std::string& line) const {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t stop = end;
    if (lf != std::string::npos && stop > pos && text[stop - 1] == '\r') --stop;
    line.assign(text, pos, stop - pos);
    return lf == std::string::npos ? text.size() : lf + 1;
}

bool KIniWrap::ProcessLine(const std::string& line) {
    // The length check keeps a lone "[" from counting as a header. Spaces inside the brackets are
    // trimmed, and a header by itself adds nothing to the map until a key follows.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string name = ktext::trimSpaces(line.substr(1, line.size() - 2));
        if (name.empty()) return false;
        current_ = name;
        return true;
    }
    std::string key, value;
    if (!ParseLine(line, key, value)) return false;
    return AddItem(current_, key, value);
}

// The first equals sign splits the line, so "k = a=b" gives the key "k" and the value "a=b". An
// empty value is accepted, an empty key is not.
bool KIniWrap::ParseLine(const std::string& line, std::string& key, std::string& value) const {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t v = line.find_first_not_of(' ', eq + 1);
    value = v == std::string::npos ? std::string() : line.substr(v);
    return !key.empty();
}

bool KIniWrap::AddItem(const std::string& section, const std::string& key, const std::string& value) {
    // Missing sections and keys are created here; for a repeated key the last value wins.
    sections_[lower(section)][lower(key)] = value;
    return true;
}

// Null means the entry is missing, which callers tell apart from an empty value. The pointer leads
// into the map and is good only until that entry is changed or removed.
const std::string* KIniWrap::find(const char* section, const char* key) const {
    if (!section || !key) return nullptr;
    auto s = sections_.find(lower(section));
    if (s == sections_.end()) return nullptr;
    auto k = s->second.find(lower(key));
    return k == s->second.end() ? nullptr : &k->second;
}

int KIniWrap::Read(const char* section, const char* key, int defaultValue) const {
    const std::string* v = find(section, key);
    // The default stands in for a missing key only; text that does not start with a number reads
    // as 0.
    return v ? std::atoi(v->c_str()) : defaultValue;
}

std::string KIniWrap::Read(const char* section, const char* key, const char* defaultValue) const {
    const std::string* v = find(section, key);
    if (v) return *v;
    return defaultValue ? defaultValue : "";
}

int KIniWrap::Read(const char* section, const char* key, unsigned char* buffer, int room) const {
    const std::string* v = find(section, key);
    if (!v || v->size() % 2 != 0) return 0;
    // All digits are checked before anything is written, so a bad value leaves the buffer
    // untouched.
    for (char c : *v)
        if (ktext::hexDigit(c) < 0) return 0;
    int n = static_cast<int>(v->size() / 2);
    // The length is returned even when nothing is decoded, so a caller can ask with a null buffer
    // first and allocate afterwards. "0aff" gives 2 and the bytes 10 and 255.
    if (buffer && room >= n) {
        for (int i = 0; i < n; ++i)
            buffer[i] = static_cast<unsigned char>(ktext::hexDigit((*v)[2 * i]) * 16 + ktext::hexDigit((*v)[2 * i + 1]));
    }
    return n;
}

void KIniWrap::Write(const char* section, const char* key, int value) {
    AddItem(section ? section : "", key ? key : "", std::to_string(value));
}

void KIniWrap::Write(const char* section, const char* key, const char* value) {
    AddItem(section ? section : "", key ? key : "", value ? value : "");
}

void KIniWrap::Write(const char* section, const char* key, const unsigned char* bytes, int count) {
    std::string hex;
    char two[3];
    for (int i = 0; bytes && i < count; ++i) {
        // Two digits for each byte, so 10 is stored as "0a" and the text length stays even, as the
        // hexadecimal Read requires. Null bytes store an empty value.
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        hex += two;
    }
    AddItem(section ? section : "", key ? key : "", hex);
}

bool KIniWrap::ToString(std::string& out) const {
    out.clear();
    for (const auto& [name, keys] : sections_) {
        out += "[" + name + "]\r";
        for (const auto& [key, value] : keys) out += key + "=" + value + "\r";
    }
    return true;
}

bool KIniWrap::SaveFile(const char* path, int mode) const {
    if (!path) return false;
    std::string text;
    ToString(text);
    if (mode != 1) text.clear();
    return KFunction::WriteBufferToFile(path, text.data(), static_cast<int>(text.size()));
}
