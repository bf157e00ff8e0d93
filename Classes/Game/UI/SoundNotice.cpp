// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/SoundNotice.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"

namespace SoundNotice {

namespace {
bool g_none = false;
constexpr int kNoticeTag = 4712;
}  // namespace

void setNoSoundDevice(bool none) {
    g_none = none;
}
bool noSoundDevice() {
    return g_none;
}

eng::Node* attach(eng::Node* screen, float y) {
    if (!g_none || !screen) return nullptr;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    // On a dark band above the title's keyboard art, so it reads on any screen.
    constexpr float kBandHeight = 44.f;
    eng::ColorLayer* band = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 170), win.width, kBandHeight);
    band->setPosition(0, y);
    band->setTag(kNoticeTag);
    eng::Label* label = eng::Label::createWithTTF(kText, "fonts/Dax-Medium.otf", 26);
    label->setTextColor(eng::Color4B(255, 220, 140, 255));
    label->setPosition(win.width / 2, kBandHeight / 2);
    band->addChild(label);
    screen->addChild(band, 1000);
    return band;
}

}  // namespace SoundNotice
