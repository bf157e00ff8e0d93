// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/SpriteFrame.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/SpriteSheet.h"
#include "engine/render/TextureCache.h"

namespace eng {

// Makes sprite frames and keeps them by name in one shared cache that is filled from sprite
// sheets. Loading a sheet resolves its path, parses it, loads its picture and then registers the
// frames that fit inside that picture. One map finds frames by name; another records, under each
// sheet's full path, the names that sheet added, which is how a repeated load is recognised and
// how a sheet is removed again. The two maps have to be kept in step when sheets are added or
// removed.
SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    frame->autorelease();
    return frame;
}

// A null texture gives a frame of zero size rather than a null frame.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture) {
    const float w = texture ? static_cast<float>(texture->width()) : 0.f;
    const float h = texture ? static_cast<float>(texture->height()) : 0.f;
    return create(texture, Rect(0, 0, w, h), false, Vec2(), Size(w, h));
}

// The offset is measured between centres, so the part is centred first and then shifted. A 40x20
// part of a 100x50 original with offset (5, -3) starts at (30 + 5, 15 - 3) = (35, 12).
Rect SpriteFrame::getTrimmedRectInOriginal() const {
    const Size size = getSize();
    return Rect((originalSize_.width - size.width) / 2 + offset_.x, (originalSize_.height - size.height) / 2 + offset_.y,
                size.width, size.height);
}

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

namespace {

// Keeps the trailing slash so a file name can be appended directly; a path without a slash gives
// an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A picture named in the sheet is looked for in the sheet's own folder. Otherwise the sheet's path
// supplies the name: "ui/menu.plist" gives "ui/menu.png".
std::string pictureOf(const std::string& fullSheetPath, const SpriteSheet& sheet) {
    if (!sheet.textureFile.empty()) return folderOf(fullSheetPath) + sheet.textureFile;
    std::string picture = fullSheetPath;
    const size_t dot = picture.find_last_of('.');
    // The dot must come after the last slash, or a dot in a folder name would cut the path short:
    // "skins.v2/menu" has to become "skins.v2/menu.png".
    if (dot != std::string::npos && dot > picture.find_last_of('/')) picture.erase(dot);
    return picture + ".png";
}

}  // namespace

// Reads and parses the sheet only to find its picture's path; no texture is loaded and no frame
// registered. Failure gives an empty string.
std::string SpriteFrameCache::sheetPicture(const std::string& plist) {
    const std::string full = FileUtil::instance().fullPathForFilename(plist);
    if (full.empty()) {
        logError("sprite sheet %s: no such file", plist.c_str());
        return {};
    }
    const std::string text = FileUtil::instance().getStringFromFile(full);
    SpriteSheet sheet;
    std::string error;
    if (!parseSpriteSheet(text.data(), text.size(), sheet, error, nullptr)) {
        logError("sprite sheet %s: %s", plist.c_str(), error.c_str());
        return {};
    }
    return pictureOf(full, sheet);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, std::string());
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    const std::string full = FileUtil::instance().fullPathForFilename(plist);
    if (full.empty()) {
        logError("sprite sheet %s: no such file", plist.c_str());
        return false;
    }
    // Keyed by full path, so different names resolving to the same file count as one sheet. This
    // returns before `textureFile` is looked at, so a second call cannot switch the picture.
    if (framesOfSheet_.count(full)) return true;
    const std::string text = FileUtil::instance().getStringFromFile(full);
    SpriteSheet sheet;
    std::string error;
    std::vector<std::string> skipped;
    if (!parseSpriteSheet(text.data(), text.size(), sheet, error, &skipped)) {
        logError("sprite sheet %s: %s", plist.c_str(), error.c_str());
        return false;
    }
    for (const std::string& name : skipped) logError("sprite sheet %s: frame \"%s\" is malformed, skipped", plist.c_str(), name.c_str());

    // A picture given by the caller is used as passed, not taken relative to the sheet's folder.
    const std::string picture = textureFile.empty() ? pictureOf(full, sheet) : textureFile;
    Texture* texture = TextureCache::instance().addImage(picture);
    if (!texture) {
        logError("sprite sheet %s: cannot load its picture %s", plist.c_str(), picture.c_str());
        return false;
    }
    logInfo("sprite sheet %s: %zu frames, picture %s", plist.c_str(), sheet.frames.size(), picture.c_str());
    // The entry is made only once the picture has loaded, so a failed attempt does not mark the
    // sheet as loaded and can be repeated.
    std::vector<std::string>& names = framesOfSheet_[full];
    for (const SheetFrame& f : sheet.frames) {
        // A frame reaching outside the picture would sample garbage; keep the sheet usable.
        const float storedW = f.rotated ? f.height : f.width;
        // A rotated frame lies on its side in the picture: one of 40x20 occupies 20x40 there.
        const float storedH = f.rotated ? f.width : f.height;
        // Touching the edge is allowed: in a picture 256 wide, a frame at x = 240 may be 16 wide,
        // but 20 reaches 260 and is skipped.
        if (f.x + storedW > static_cast<float>(texture->width()) || f.y + storedH > static_cast<float>(texture->height())) {
            logError("sprite sheet %s: frame \"%s\" lies outside its %dx%d picture, skipped", plist.c_str(),
                     f.name.c_str(), texture->width(), texture->height());
            continue;
        }
        // The first frame under a name stays. The name is not recorded for this sheet either, so
        // removing this sheet leaves the other's frame in place.
        if (frames_.count(f.name)) continue;
        frames_[f.name] = SpriteFrame::create(texture, Rect(f.x, f.y, storedW, storedH), f.rotated,
                                              Vec2(f.offsetX, f.offsetY), Size(f.originalWidth, f.originalHeight));
        names.push_back(f.name);
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return framesOfSheet_.count(FileUtil::instance().fullPathForFilename(plist)) != 0;
}

// Replaces a frame already held under that name. If a sheet recorded the name, removing that sheet
// erases the replacement too.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

// The sheet's record is untouched, so the sheet still counts as loaded and adding it again does
// not bring this frame back.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = framesOfSheet_.find(FileUtil::instance().fullPathForFilename(plist));
    if (it == framesOfSheet_.end()) return;
    for (const std::string& name : it->second) frames_.erase(name);
    // Dropping the record lets the next add read the sheet afresh.
    framesOfSheet_.erase(it);
}

void SpriteFrameCache::removeAllSpriteFrames() {
    frames_.clear();
    // Must go together with the frames; otherwise later adds would report success without
    // registering anything.
    framesOfSheet_.clear();
}

}  // namespace eng
