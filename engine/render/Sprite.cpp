// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {

// Builds sprites, nine-slice sprites and colour layers, and at draw time turns each node's content
// size into rectangles for the renderer. A file name or sprite frame name is first resolved to a
// SpriteFrame, which setSpriteFrame stores and takes the content size from. Drawing then uses the
// current content size, not the frame's, so resizing a node stretches its picture. Destination
// rectangles are in node space with y up, while nine-slice parts are cut with y down from the
// picture's top-left corner. The world transform is handed through to the renderer untouched, and
// colour and opacity are read from the node at each draw.
template <typename T>
T* initialised(T* node) {
    node->init();
    node->autorelease();
    return node;
}

Color4B drawColor(const Node& node) { return Color4B(node.getDisplayedColor(), node.getDisplayedOpacity()); }

}  // namespace

// --- Sprite ---------------------------------------------------------------------------------

Sprite* Sprite::create() { return initialised(new Sprite()); }

Sprite* Sprite::create(const std::string& file) {
    Texture* texture = TextureCache::instance().addImage(file);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    return texture ? createWithSpriteFrame(SpriteFrame::createWithTexture(texture)) : nullptr;
}

// A null frame still yields a sprite, with an empty content size and nothing to draw. The
// nine-slice factory returns null in that case instead.
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = initialised(new Sprite());
    sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
    if (!frame) {
        logError("sprite: no sprite frame \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// Takes the untrimmed size, so swapping between frames trimmed differently from equally large
// originals leaves the node's size alone. Any stretch set earlier is lost, and a null frame
// empties the size.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    frame_ = frame;
    setContentSize(frame ? frame->getOriginalSize() : Size());
}

// The lookup comes first, so an unknown name leaves the current picture and size as they were.
bool Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!frame) {
        logError("sprite: no sprite frame \"%s\"", frameName.c_str());
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

// A failed load returns before anything is changed, so the sprite keeps its old picture.
bool Sprite::setTexture(const std::string& file) {
    Texture* texture = TextureCache::instance().addImage(file);
    if (!texture) return false;
    setSpriteFrame(SpriteFrame::createWithTexture(texture));
    return true;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (frame_) drawSpriteFrame(renderer, world, *frame_, getContentSize(), drawColor(*this), flippedX_, flippedY_);
}

void drawSpriteFrame(Renderer& renderer, const AffineTransform& world, const SpriteFrame& frame, const Size& content,
                     const Color4B& color, bool flippedX, bool flippedY) {
    const Size original = frame.getOriginalSize();
    // Both sizes are divisors below, so an empty original has to stop here.
    if (original.width <= 0 || original.height <= 0) return;
    // Stretch the untrimmed picture over the content, then place the trimmed part inside it.
    const float sx = content.width / original.width;
    const float sy = content.height / original.height;
    const Rect trimmed = frame.getTrimmedRectInOriginal();
    // With a 100x50 original over 200x100 content, both scales are 2, and a trimmed part at (10,
    // 5) of 40x20 lands at (20, 10) as 80x40.
    Rect dest(trimmed.origin.x * sx, trimmed.origin.y * sy, trimmed.size.width * sx, trimmed.size.height * sy);
    // Mirroring moves the trimmed part as well, since its margins may differ: in 200 wide content,
    // a part from 20 to 100 moves to start at 200 - 100 = 100, so the margin of 20 is now on the
    // right.
    if (flippedX) dest = Rect(content.width - dest.getMaxX(), dest.origin.y, dest.size.width, dest.size.height);
    if (flippedY) dest = Rect(dest.origin.x, content.height - dest.getMaxY(), dest.size.width, dest.size.height);
    const TextureRegion region = frame.region();
    Rect part(0, 0, region.width(), region.height());
    // A negative width starting from the far edge makes the texels run backwards: a part 40 wide
    // becomes x = 40, width -40. The destination keeps a positive size.
    if (flippedX) part = Rect(part.getMaxX(), 0, -part.size.width, part.size.height);
    // Keeps the x origin and width from the step above, so both flips can apply together.
    if (flippedY) part = Rect(part.origin.x, part.getMaxY(), part.size.width, -part.size.height);
    renderer.drawRegion(world, dest, region, part, color);
}

// --- NineSliceSprite ------------------------------------------------------------------------

NineSliceSprite* NineSliceSprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    Texture* texture = TextureCache::instance().addImage(file);
    if (!texture) return nullptr;
    Rect pictureRect = rect;
    // One empty side is enough to select the whole picture.
    if (pictureRect.size.width <= 0 || pictureRect.size.height <= 0) {
        pictureRect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    }
    // The rectangle is given top-left based, in the picture's pixels; clip it to the picture.
    const float x = std::clamp(pictureRect.origin.x, 0.f, static_cast<float>(texture->width()));
    const float y = std::clamp(pictureRect.origin.y, 0.f, static_cast<float>(texture->height()));
    // Cuts the size at the picture's far edge: in a picture 64 wide, a rectangle at x = 50 of
    // width 30 keeps 14.
    const float w = std::min(pictureRect.size.width, static_cast<float>(texture->width()) - x);
    const float h = std::min(pictureRect.size.height, static_cast<float>(texture->height()) - y);
    // No offset and an original size equal to the rectangle: the piece counts as untrimmed.
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(x, y, w, h), false, Vec2(), Size(w, h));
    return createWithSpriteFrame(frame, capInsets);
}

NineSliceSprite* NineSliceSprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    NineSliceSprite* sprite = initialised(new NineSliceSprite());
    sprite->capInsets_ = capInsets;
    sprite->setSpriteFrame(frame);
    return sprite;
}

NineSliceSprite* NineSliceSprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
    if (!frame) {
        logError("nine-slice sprite: no sprite frame \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

bool NineSliceSprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// Only a frame arriving where there was none sets the size, and it uses the trimmed size, unlike
// Sprite. Later frames are drawn at the size already in place. After a null frame, the next one
// counts as the first again.
void NineSliceSprite::setSpriteFrame(SpriteFrame* frame) {
    const bool hadFrame = frame_.get() != nullptr;
    frame_ = frame;
    if (!hadFrame && frame) setContentSize(frame->getSize());
}

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (frame_) drawNineSlice(renderer, world, frame_->region(), capInsets_, getContentSize(), drawColor(*this));
}

void drawNineSlice(Renderer& renderer, const AffineTransform& world, const TextureRegion& region, const Rect& capInsets,
                   const Size& size, const Color4B& color) {
    const float pw = region.width();
    const float ph = region.height();
    if (pw <= 0 || ph <= 0) return;
    Rect centre = capInsets;
    // For a 30x30 picture this gives a centre of 10x10 at (10, 10), so each cap is 10 wide.
    if (centre.size.width <= 0 || centre.size.height <= 0) centre = Rect(pw / 3, ph / 3, pw / 3, ph / 3);
    // Picture columns and rows (top-left origin): caps, then centre.
    const float left = std::clamp(centre.origin.x, 0.f, pw);
    // The right cap is what the centre leaves over, limited to the width beyond the left cap so
    // the two cannot overlap. In a picture 30 wide, a centre at x = 10 of width 12 gives left 10
    // and right 8.
    const float right = std::clamp(pw - centre.getMaxX(), 0.f, pw - left);
    const float top = std::clamp(centre.origin.y, 0.f, ph);
    const float bottom = std::clamp(ph - centre.getMaxY(), 0.f, ph - top);
    // Cut positions in the picture; neighbouring entries bound one piece. The example above gives
    // 0, 10, 22, 30.
    const float srcX[4] = {0, left, pw - right, pw};
    const float srcY[4] = {0, top, ph - bottom, ph};

    // Caps of 10 and 8 drawn 9 wide scale by 9 / 18 = 0.5, giving destination cuts 0, 5, 5, 9: the
    // centre vanishes and the caps just meet. Each axis shrinks on its own, and the second test
    // keeps the divisor above zero.
    const float capScaleX = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1.f;
    const float capScaleY = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1.f;
    // Destination columns left to right and rows bottom to top (node space is y up).
    const float dstX[4] = {0, left * capScaleX, size.width - right * capScaleX, size.width};
    // Runs downwards from the full height because row 0 is the picture's top row, which belongs at
    // the top of the node.
    const float dstY[4] = {size.height, size.height - top * capScaleY, bottom * capScaleY, 0};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect part(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            // The rows descend, so the lower edge of a piece is the next entry, and the height is
            // this entry minus the next.
            const Rect dest(dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]);
            // Pieces go empty when an inset is zero or when shrunken caps leave the centre no
            // room.
            if (part.size.width <= 0 || part.size.height <= 0 || dest.size.width <= 0 || dest.size.height <= 0) continue;
            renderer.drawRegion(world, dest, region, part, color);
        }
    }
}

// --- ColorLayer -----------------------------------------------------------------------------

ColorLayer* ColorLayer::create(const Color4B& color) {
    auto* layer = new ColorLayer();
    layer->init();
    layer->setColor(Color3B(color.r, color.g, color.b));
    // Alpha is kept as the node's opacity, apart from the colour; drawColor joins the two again
    // when drawing.
    layer->setOpacity(color.a);
    layer->autorelease();
    return layer;
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    ColorLayer* layer = create(color);
    // Replaces the size the layer got from its initialisation.
    layer->setContentSize(Size(width, height));
    return layer;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& world) {
    const Size size = getContentSize();
    // The rectangle starts at the node's own origin; position and anchor are left to the world
    // transform.
    renderer.drawRect(world, Rect(0, 0, size.width, size.height), drawColor(*this));
}

}  // namespace eng
