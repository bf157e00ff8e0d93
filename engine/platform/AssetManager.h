// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The asset manager: packaged files under the resource root, opened by their name relative to
// it ("res/music/c1.mp3"; an "assets/" prefix is accepted and names the root too). The mixer and the device policy read through it. A file descriptor
// with a start offset and length is given for decoders that read a range of an open file
// (on desktop every asset is a plain file, so the range is the whole file).
// Thread-safe: assets may be opened and read from worker threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Asset {
public:
    ~Asset();
    // Reads up to `count` bytes; returns the number read, 0 at the end, -1 on error.
    int read(void* buffer, size_t count);
    int64_t length() const { return length_; }
    int64_t remaining() const { return length_ - position_; }
    // A new descriptor for the asset's file (the caller closes it) and the asset's range in
    // it; -1 when it cannot be opened.
    int openFileDescriptor(int64_t* outStart, int64_t* outLength) const;
    const std::string& path() const { return path_; }

private:
    friend class AssetManager;
    Asset(std::string path, int fd, int64_t length);
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

class AssetManager {
public:
    static AssetManager& instance();
    // Null when the asset does not exist. A name that tries to leave the resource root
    // ("../", absolute) is refused.
    std::unique_ptr<Asset> open(const std::string& name) const;
    // File names (not paths) of the regular files directly in `dir`, sorted; empty if none.
    std::vector<std::string> listDirectory(const std::string& dir) const;
};

}  // namespace eng
