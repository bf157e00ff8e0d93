// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIStartup.h"

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/UI/ReportConsentDialog.h"
#include "Game/UI/SoundNotice.h"
#include "Game/UI/UIMenuKit.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {
const char* const kFadeKey = "fadeOutLogic";
}

UIStartup* UIStartup::create() {
    auto* screen = new UIStartup();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool UIStartup::init() {
    if (!UIBase::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    root_ = eng::SceneLoader::createNode("Startup.csb");
    if (root_) {
        addChild(root_);
        // The file is laid out 1080 wide; it gets the visible area in those units, so that its
        // percent layout fills the screen once the scale brings it down to design points.
        const float scale = visible.width / kFileWidth;
        root_->setContentSize(eng::Size(visible.width / scale, visible.height / scale));
        eng::doLayout(root_);
        root_->setScale(scale);
        root_->setCascadeOpacityEnabled(true);

        if (eng::Timeline* flow = eng::SceneLoader::createTimeline("flow.csb")) {
            root_->runAction(flow);
            flow->gotoFrameAndPlay(0, true);
        }
        startBtn_ = dynamic_cast<eng::Button*>(seekNodeByName(root_, "StartBtn"));
        if (startBtn_) {
            startBtn_->addTouchEventListener(
                [this](eng::Ref* sender, eng::TouchEventType type) { buttonTouchEvent(sender, type); });
        } else {
            eng::logError("UIStartup: Startup.csb has no button \"StartBtn\"");
        }
    }

    eng::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(touch, this);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    menukit::tapOnKey(this);
    SoundNotice::attach(this);
    ReportConsentDialog::attachIfNeeded(this);
    fade_ = 255;
    return true;
}

bool UIStartup::onTouchBegan(eng::Touch*, eng::Event*) { return true; }

void UIStartup::onTouchEnded(eng::Touch*, eng::Event*) { onTouch(); }

void UIStartup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (menukit::isBack(key)) eng::Director::getInstance()->end();
}

void UIStartup::buttonTouchEvent(eng::Ref*, eng::TouchEventType type) {
    if (type == eng::TouchEventType::Ended) onTouch();
}

void UIStartup::onTouch() {
    // The listeners go first, so a second tap or key in the same frame finds nobody; the flag
    // covers a tap already being delivered.
    if (fading_) return;
    fading_ = true;
    eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this, false);
    // The button keeps its listener (the widget holds on to it) but stops taking touches.
    if (startBtn_) startBtn_->setTouchEnabled(false);
    schedule([this](float dt) { fadeOutLogic(dt); }, kFadeKey);
}

void UIStartup::fadeOutLogic(float) {
    if (root_) root_->setOpacity(static_cast<uint8_t>(fade_));
    if (fade_ < 1) {
        unschedule(kFadeKey);
        if (CLogic* logic = CSingleton<GameClient>::GetInstance()->GetGameLogic()) logic->TouchHome();
        return;
    }
    fade_ -= fade_ > 15 ? 15 : 3;
}
