#include "engine/ui/Notice.h"

#include "engine/base/Log.h"
#include "engine/render/Fonts.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace eng {

namespace {

constexpr int kNoticeZ = 1 << 20;   // above every screen the game adds
constexpr float kFontSize = 30.f;

}  // namespace

void showNotice(const std::string& text, float seconds) {
    logInfo("notice: %s", text.c_str());
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (Node* old = scene->getChildByName(kNoticeName)) scene->removeChild(old);

    const Size visible = Director::getInstance()->getVisibleSize();
    Node* notice = Node::create();
    notice->setCascadeOpacityEnabled(true);
    notice->setPosition(Vec2(visible.width / 2, visible.height * 0.08f));
    // A dark copy just below and to the right keeps the line readable on any background.
    Text* shadow = Text::create(text, kTextFontFile, kFontSize);
    shadow->setTextColor(Color4B(0, 0, 0, 200));
    shadow->setPosition(Vec2(2, -2));
    notice->addChild(shadow);
    Text* line = Text::create(text, kTextFontFile, kFontSize);
    line->setName("text");
    notice->addChild(line);
    scene->addChild(notice, kNoticeZ, kNoticeName);
    notice->runAction(Sequence::create({DelayTime::create(seconds), FadeOut::create(0.4f), RemoveSelf::create()}));
}

std::string currentNotice() {
    Scene* scene = Director::getInstance()->getRunningScene();
    Node* notice = scene ? scene->getChildByName(kNoticeName) : nullptr;
    auto* line = notice ? notice->getChildByName<Text>("text") : nullptr;
    return line ? line->getString() : std::string();
}

}  // namespace eng
