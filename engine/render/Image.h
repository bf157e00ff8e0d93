// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Decoded pictures: 8-bit RGBA, rows top to bottom, no padding. Decoding and encoding are pure
// functions of their bytes and safe on any thread (the texture cache decodes on a worker).
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;   // width * height * 4 bytes, R G B A per pixel

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Decodes a PNG (or any format SDL_image reads) from memory. On failure returns false, leaves
// `out` empty and puts the reason into `error` when given.
bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string* error = nullptr);

// Reads and decodes a file resolved through the file utility. Failures are logged with the name.
bool loadImageFile(const std::string& name, Image& out);

// Writes `image` as PNG to `path` (a real file system path, not a resource name).
bool savePng(const Image& image, const std::string& path);

}  // namespace eng
