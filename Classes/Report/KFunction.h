// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// File and path helpers of the reporting library, its directory lister and its CRC-32.
// The module path is process-wide; the library's entry points set it before any data file
// is loaded, always on the thread that builds report requests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KFunction {
public:
    static void SetModulePath(const char* path);  // stores path + "/"
    static std::string GetModulePath();

    // Whole file into a new zero-terminated buffer (one byte longer than the file); true only
    // when every byte was read. Free the buffer with ReleaseBuffer.
    static bool LoadFileToBuffer(const char* path, char** buffer, int* size);
    static bool LoadFileToBuffer(std::FILE* file, char** buffer, int size);
    static void ReleaseBuffer(char* buffer);

    // Replaces the file atomically: the bytes go to a hidden temporary file in the same
    // directory, which is synced and renamed over the target, so a kill leaves the old or
    // the new content and never a torn record under a cache name.
    static bool WriteBufferToFile(const char* path, const void* bytes, int n);
    static void DeleteFile(const char* path);
    // The writable directory + "ktrakk", created when missing (the product id is unused).
    static std::string GetTrakkCacheDirectory(int productId);
    static bool CleanDirectory(const char* path) { return true; }

    // A name that came from outside the cache listing (a reply tag, a caller) may be used as
    // a cache file only when it is a bare name: no directory part, not "." or "..".
    static bool IsPlainFileName(const std::string& name);
};

class KTrakkFile {
public:
    // Copies a packaged file into the writable directory under its base name and yields the
    // copy's path ("" when the packaged file cannot be read).
    static std::string copyData(const std::string& path);
    static std::string getAndroidPath(const std::string& path) { return copyData(path); }
    static std::string getFileWritablePath();
    static std::string getResPath() { return "assets/res/ktrakk"; }
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);
};

class KEnumFileEx {
public:
    // Appends the regular files of dir whose whole names match the ECMAScript pattern.
    static bool Enum(const std::string& dir, const std::string& pattern, std::vector<std::string>& out);
};

uint32_t CRC32(uint32_t start, const void* bytes, size_t n);
