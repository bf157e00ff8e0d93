// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/BattleLayer.h"

#include <algorithm>

#include "Game/Core/model/BattleField.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"

// Derives the size of a grid cell from the visible window and the battle field's counts, and
// changes the pictures of tile items and the plates behind labels. Nothing is cached, so cell
// sizes follow the window and the field. Both picture setters find their target through pictureOf,
// by this tag.
const int spriteTag = 731;

bool BattleLayer::init() {
    return eng::Layer::init();
}

float BattleLayer::windowWidth() {
    return eng::Director::getInstance()->getVisibleSize().width;
}
float BattleLayer::windowHeight() {
    return eng::Director::getInstance()->getVisibleSize().height;
}

float BattleLayer::columnWidth() {
    // A count of zero or less becomes 1, so the division stays valid: 640 wide with 4 columns
    // gives 160.
    const int columns = std::max(1, BattleField::getInstance()->getColumn());
    return windowWidth() / static_cast<float>(columns);
}

float BattleLayer::rowHeight() {
    const int rows = std::max(1, BattleField::getInstance()->getRow());
    return windowHeight() / static_cast<float>(rows);
}

namespace battleview {

namespace {
constexpr int kPlateTag = 732;
constexpr const char* kPlatePicture = "res/UI/UIBattleMaster/pictures/plate.png";
constexpr float kPlatePad = 12.f;
}  // namespace

void fitPlate(eng::Node* label) {
    if (!label) return;
    // Later calls find the plate by its tag and only refit it, so plates don't pile up.
    auto* plate = dynamic_cast<eng::NineSliceSprite*>(label->getChildByTag(kPlateTag));
    if (!plate) {
        plate = eng::NineSliceSprite::create(kPlatePicture, eng::Rect(), eng::Rect(30, 30, 60, 20));
        if (!plate) return;
        plate->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        label->addChild(plate, -1, kPlateTag);
        label->setCascadeOpacityEnabled(true);
    }
    const eng::Size text = label->getContentSize();
    const float height = text.height * 0.8f + kPlatePad;
    // Never narrower than tall: 10 by 50 text gives height 52, and width 52 instead of 34.
    plate->setPreferredSize(eng::Size(std::max(text.width + 2 * kPlatePad, height), height));
    plate->setPosition(text.width / 2, text.height / 2);
}

eng::Node* pictureOf(eng::Node* item) {
    return item ? item->getChildByTag(spriteTag) : nullptr;
}

bool setItemFrame(eng::Node* item, const char* frameName) {
    // The cast of a null picture is null, so a missing item ends here too.
    auto* sprite = dynamic_cast<eng::Sprite*>(pictureOf(item));
    if (!sprite) return false;
    eng::SpriteFrame* frame = eng::SpriteFrameCache::instance().getSpriteFrameByName(frameName);
    if (!frame) return false;
    // Re-framing every frame with the same picture is the common case; skip the work.
    if (sprite->getSpriteFrame() != frame) sprite->setSpriteFrame(frame);
    return true;
}

void setPictureOpacity(eng::Node* item, float opacity) {
    eng::Node* picture = pictureOf(item);
    if (!picture) return;
    // Converting a float outside 0 to 255 to uint8_t is undefined, so clamp first.
    const float clamped = std::clamp(opacity, 0.0f, 255.0f);
    picture->setOpacity(static_cast<uint8_t>(clamped));
}

}  // namespace battleview
