// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Sprite frames: a named picture inside a texture (a whole file or one entry of a sprite
// sheet), and the process-wide cache of frames by name that the sheets feed.
// Main thread only.
#include <map>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    // `rect` is where the picture is stored in the texture (pixels, top-left origin; a rotated
    // picture of w x h is stored as h x w). `offset` places the trimmed picture's centre
    // relative to the centre of `originalSize` (points, y up). Autoreleased.
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    // The whole texture.
    static SpriteFrame* createWithTexture(Texture* texture);

    Texture* getTexture() const { return texture_.get(); }
    TextureRegion region() const { return {texture_.get(), rect_, rotated_}; }
    bool isRotated() const { return rotated_; }
    // The trimmed picture's size as displayed.
    Size getSize() const { return rotated_ ? Size(rect_.size.height, rect_.size.width) : rect_.size; }
    const Rect& getRectInTexture() const { return rect_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    // Where the trimmed picture lies inside a node whose content is the original size.
    Rect getTrimmedRectInOriginal() const;

private:
    SpriteFrame() = default;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Loads a sheet (resolved through the file utility) and its picture, which the sheet's
    // metadata names relative to the sheet's folder (or, lacking that, the sheet's name with
    // ".png"). Frames already known by name are kept. False (logged) when the sheet or its
    // picture cannot be read.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Same, with the picture given.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // The picture a sheet draws from (its metadata's file beside it, or its own name with
    // ".png"), as addSpriteFramesWithFile would load it; "" (logged) when the sheet is unreadable.
    static std::string sheetPicture(const std::string& plist);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;   // null when unknown
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeAllSpriteFrames();
    size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> framesOfSheet_;   // full sheet path -> names
};

}  // namespace eng
