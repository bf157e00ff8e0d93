#include "engine/render/Texture.h"

#include <atomic>
#include <cassert>
#include <utility>

#include "engine/render/Renderer.h"

namespace eng {

namespace {
uint64_t nextVersion() {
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
    : image_(std::move(image)), key_(std::move(key)), version_(nextVersion()) {}

Texture::~Texture() { Renderer::forgetTexture(this); }

void Texture::setImage(Image image) {
    assert(!image.empty());
    image_ = std::move(image);
    version_ = nextVersion();
}

}  // namespace eng
