#pragma once
// A picture held for drawing. The pixels stay in memory (the software renderer samples them and
// a renderer uploads them to its own texture object on first use), so a texture can be made
// before any renderer exists and outlives a window being recreated.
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

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const Image& image() const { return image_; }
    const std::string& key() const { return key_; }   // the cache key (full path), or ""

    // Replaces the pixels; renderers re-upload on the next draw.
    void setImage(Image image);
    uint64_t version() const { return version_; }       // changes with every setImage

private:
    Texture(Image image, std::string key);
    Image image_;
    std::string key_;
    uint64_t version_;
};

}  // namespace eng
