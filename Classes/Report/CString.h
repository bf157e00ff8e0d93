// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The reporting library's byte string. It may hold any bytes, but appending or assigning a
// text drops trailing zero bytes, so a string built from C texts never ends in a zero.

#include <cstdarg>
#include <string>
#include <vector>

class CString {
public:
    CString() = default;
    CString(const char* text);         // NOLINT: implicit like a C text; null gives ""
    CString(const std::string& text);  // NOLINT
    CString(const CString&) = default;
    CString& operator=(const CString&) = default;
    CString& operator=(const char* text);
    CString& operator=(const std::string& text);

    void Append(const char* text);
    void Append(const char* text, int n);  // at most n bytes, stopping at a zero byte
    void AppendChar(char c);
    void Empty();
    bool IsEmpty() const { return data_.empty(); }
    int GetLength() const { return static_cast<int>(data_.size()); }
    char GetAt(int index) const;  // 0 outside the string

    int Find(char c) const;  // first index or -1
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int start, int n) const;
    void MakeLower();
    int CompareNoCase(const char* text) const;

    void Trim();
    void TrimLeft();
    void TrimRight();
    void Trim(char c);
    void TrimLeft(char c);
    void TrimRight(char c);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A writable copy with room for n characters and a zero (n = 0: the length). It lives
    // until the next GetBuffer, Empty or the string's end; writes to it do not change the
    // string. None when n is below the length.
    char* GetBuffer(int n);

    const char* c_str() const { return data_.c_str(); }
    operator const char*() const { return data_.c_str(); }  // NOLINT
    const std::string& str() const { return data_; }

    CString operator+(const char* text) const;
    CString& operator+=(const char* text);
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const CString& other) const { return data_ == other.data_; }
    bool operator<(const CString& other) const { return data_ < other.data_; }

private:
    void dropTrailingZeros();

    std::string data_;
    std::vector<char> scratch_;
};
