// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Pictures in the scene: sprites, nine-slice sprites and flat colour layers.
// Main thread only.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/PercentLayout.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

// Shared drawing of pictures, for every node kind that shows one (sprites, widgets).
// Stretches the frame's untrimmed picture over `size`, trimmed part in place.
void drawSpriteFrame(Renderer& renderer, const AffineTransform& world, const SpriteFrame& frame, const Size& size,
                     const Color4B& color, bool flippedX = false, bool flippedY = false);
// Nine pieces over `size`; see NineSliceSprite.
void drawNineSlice(Renderer& renderer, const AffineTransform& world, const TextureRegion& region, const Rect& capInsets,
                   const Size& size, const Color4B& color);
// A node's displayed colour with its displayed opacity.
inline Color4B displayedColorOf(const Node& node) { return Color4B(node.getDisplayedColor(), node.getDisplayedOpacity()); }

// A picture from a file or a sprite frame. The content size is the frame's untrimmed size;
// setting another content size stretches the picture to it. A sprite without a picture has an
// empty content size and draws nothing. The anchor starts at the centre.
class Sprite : public Node, public PercentLayout {
public:
    static Sprite* create();                                    // no picture
    static Sprite* create(const std::string& file);             // null (logged) if unreadable
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);   // null if unknown
    static Sprite* createWithTexture(Texture* texture);

    bool init() override;
    void setSpriteFrame(SpriteFrame* frame);                    // resets the content size
    bool setSpriteFrame(const std::string& frameName);          // false (logged) if unknown
    bool setTexture(const std::string& file);                   // the whole picture
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    Sprite() = default;


private:
    RefPtr<SpriteFrame> frame_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

// A picture cut into nine pieces by its cap insets: the corners keep their size, the edges
// stretch along one axis and the centre along both, so the picture can take any preferred
// size without distorting its border. Cap insets are the centre piece's rectangle in the
// picture (pixels, top-left origin); an empty rectangle means the middle third. When the
// preferred size is smaller than the two caps together, the caps shrink in proportion.
class NineSliceSprite : public Node, public PercentLayout {
public:
    // `rect` selects part of the file's picture (an empty rect: all of it).
    static NineSliceSprite* create(const std::string& file, const Rect& rect = {}, const Rect& capInsets = {});
    static NineSliceSprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = {});
    static NineSliceSprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = {});

    bool init() override;
    void setSpriteFrame(SpriteFrame* frame);   // keeps the preferred size when one was set
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }
    // The preferred size is the content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    Size getOriginalSize() const { return frame_ ? frame_->getSize() : Size(); }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    NineSliceSprite() = default;


private:
    RefPtr<SpriteFrame> frame_;
    Rect capInsets_;
};

// A flat colour over its content size (the design size unless given).
class ColorLayer : public Layer, public PercentLayout {
public:
    static ColorLayer* create(const Color4B& color);
    static ColorLayer* create(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    ColorLayer() = default;
};

}  // namespace eng
