// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Wraps a std::string in a forgiving text class: null pointers read as empty text, and
// out-of-range positions give an empty or shortened result. Text taken from a std::string or added
// as a single character loses its trailing zero bytes. GetBuffer hands out a separate copy in
// scratch_, not the text itself.
CString::CString(const char* text) {
    if (text) data_ = text;
}

CString::CString(const std::string& text) : data_(text) {
    dropTrailingZeros();
}

CString& CString::operator=(const char* text) {
    data_ = text ? text : "";
    return *this;
}

CString& CString::operator=(const std::string& text) {
    data_ = text;
    dropTrailingZeros();
    return *this;
}

// Zeros inside the text stay; only the run at the end goes.
void CString::dropTrailingZeros() {
    while (!data_.empty() && data_.back() == '\0') data_.pop_back();
}

void CString::Append(const char* text) {
    if (text) data_ += text;
}

void CString::Append(const char* text, int n) {
    if (!text || n <= 0) return;
    // Stops at n bytes or at the terminator, so the text needs no terminator within its first n
    // bytes.
    data_.append(text, strnlen(text, static_cast<size_t>(n)));
}

// Appending a zero byte leaves no trace.
void CString::AppendChar(char c) {
    data_ += c;
    dropTrailingZeros();
}

// Pointers handed out by GetBuffer are invalid after this.
void CString::Empty() {
    data_.clear();
    scratch_.clear();
    scratch_.shrink_to_fit();
}

char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) return 0;
    return data_[static_cast<size_t>(index)];
}

int CString::Find(char c) const {
    size_t pos = data_.find(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int n) const {
    if (n <= 0) return CString();
    return CString(data_.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
    if (n <= 0) return CString();
    // Without this early return the subtraction below would wrap around for an n above the length.
    if (n >= GetLength()) return *this;
    return CString(data_.substr(data_.size() - static_cast<size_t>(n)));
}

// A negative start becomes 0 without shortening n: Mid(-2, 3) of "abcdef" is "abc".
CString CString::Mid(int start, int n) const {
    if (start < 0) start = 0;
    if (n <= 0 || start >= GetLength()) return CString();
    return CString(data_.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

// Changes ASCII letters only, whatever the locale, so UTF-8 bytes pass through intact.
void CString::MakeLower() {
    for (char& c : data_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

int CString::CompareNoCase(const char* text) const {
    CString a(*this), b(text);
    a.MakeLower();
    b.MakeLower();
    // Byte-wise on unsigned values, so texts with high bytes still order consistently.
    size_t n = std::min(a.data_.size(), b.data_.size());
    int r = std::memcmp(a.data_.data(), b.data_.data(), n);
    if (r != 0) return r;
    // When the common part ties, the shorter text comes first: "Abc" against "abcd" gives -1.
    if (a.data_.size() == b.data_.size()) return 0;
    return a.data_.size() < b.data_.size() ? -1 : 1;
}

void CString::Trim() {
    Trim(' ');
}
void CString::TrimLeft() {
    TrimLeft(' ');
}
void CString::TrimRight() {
    TrimRight(' ');
}

void CString::Trim(char c) {
    // Trimming the right end first leaves fewer bytes to move when the left is erased.
    TrimRight(c);
    TrimLeft(c);
}

void CString::TrimLeft(char c) {
    size_t i = 0;
    while (i < data_.size() && data_[i] == c) ++i;
    data_.erase(0, i);
}

void CString::TrimRight(char c) {
    while (!data_.empty() && data_.back() == c) data_.pop_back();
}

// Measures first, then writes: "%d" with 42 measures 2 and needs 3 bytes. The first pass uses up
// its va_list, hence the copy. Since the result is built in buf, an argument may point into this
// string's own text.
void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        data_.clear();
    } else {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        data_.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
}

// An n of 0 means the current length, and an n below the length returns null. Otherwise the copy
// has n + 1 bytes, zero-filled past the text, and is valid until the next GetBuffer or Empty.
char* CString::GetBuffer(int n) {
    if (n == 0) n = GetLength();
    if (n < GetLength()) return nullptr;
    scratch_.assign(static_cast<size_t>(n) + 1, '\0');
    std::memcpy(scratch_.data(), data_.data(), data_.size());
    return scratch_.data();
}

CString CString::operator+(const char* text) const {
    CString r(*this);
    r.Append(text);
    return r;
}

CString& CString::operator+=(const char* text) {
    Append(text);
    return *this;
}

// Null equals the empty text.
bool CString::operator==(const char* text) const {
    return data_ == (text ? text : "");
}
