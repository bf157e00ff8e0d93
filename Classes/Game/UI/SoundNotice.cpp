#include "Game/UI/SoundNotice.h"

#include "engine/render/Label.h"
#include "engine/scene/Director.h"

namespace SoundNotice {

namespace {
bool g_none = false;
constexpr int kNoticeTag = 4712;
}  // namespace

void setNoSoundDevice(bool none) { g_none = none; }
bool noSoundDevice() { return g_none; }

eng::Node* attach(eng::Node* screen) {
    if (!g_none || !screen) return nullptr;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    eng::Label* label = eng::Label::createWithTTF(kText, "fonts/Dax-Medium.otf", 26);
    label->setTextColor(eng::Color4B(255, 220, 140, 255));
    label->setPosition(win.width / 2, 28);
    label->setTag(kNoticeTag);
    screen->addChild(label, 1000);
    return label;
}

}  // namespace SoundNotice
