// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A picture held for drawing. A renderer uploads the pixels to its own texture object on first
// use, so a texture can be made before any renderer exists and outlives a window being
// recreated. Once uploaded, the pixels of a texture read from a file are let go (the renderer's
// copy is the one drawn; keeping both doubled the memory of every picture) and read from the
// file again should another renderer need them. Pixels made in memory (labels) are kept.
//
// Thread contract: main thread only, like every Ref. Workers decode into an Image and hand it
// over through MainThread::post.
#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class Texture : public Ref {
public:
    // Autoreleased. `image` must not be empty.
    static Texture* create(Image image, std::string key = {});
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels, read from the file again if they were let go (empty, logged, when the file
    // is no longer readable or has changed size).
    const Image& image() const;
    const std::string& key() const { return key_; }   // the cache key (full path), or ""
    // Lets go of the pixels of a texture read from a file; nothing for one made in memory.
    void releasePixels();
    bool hasPixels() const { return !image_.empty(); }

    // Replaces the pixels; renderers re-upload on the next draw.
    void setImage(Image image);
    uint64_t version() const { return version_; }       // changes with every setImage

private:
    Texture(Image image, std::string key);
    mutable Image image_;
    std::string key_;
    uint64_t version_;
    int width_ = 0, height_ = 0;
};

}  // namespace eng
