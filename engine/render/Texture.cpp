// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/Texture.h"

#include <atomic>
#include <cassert>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
uint64_t nextVersion() {
    // One counter serves all textures, so two textures never share a version, even if one is later
    // allocated at the address of another. The first value is 1.
    static uint64_t counter = 0;   // main thread only
    return ++counter;
}
}  // namespace

Texture* Texture::create(Image image, std::string key) {
    assert(!image.empty());
    auto* texture = new Texture(std::move(image), std::move(key));
    texture->autorelease();
    return texture;
}

Texture::Texture(Image image, std::string key)
    : image_(std::move(image)), key_(std::move(key)), version_(nextVersion()), width_(image_.width),
      height_(image_.height) {}

const Image& Texture::image() const {
    if (image_.empty() && !key_.empty()) {
        Image reread;
        // The size must match because width() and height() kept reporting the old one meanwhile.
        // On a mismatch `image_` stays empty, and the next call tries again.
        if (loadImageFile(key_, reread) && reread.width == width_ && reread.height == height_) {
            image_ = std::move(reread);
        } else {
            logError("texture %s: the picture cannot be read again at %dx%d", key_.c_str(), width_, height_);
        }
    }
    return image_;
}

void Texture::releasePixels() {
    // Without a key there is no file to restore the pixels from.
    if (!key_.empty()) image_ = Image{};
}

Texture::~Texture() { Renderer::forgetTexture(this); }

void Texture::setImage(Image image) {
    assert(!image.empty());
    image_ = std::move(image);
    width_ = image_.width;
    height_ = image_.height;
    version_ = nextVersion();
}

}  // namespace eng
