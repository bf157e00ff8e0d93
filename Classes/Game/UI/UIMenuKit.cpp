// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIMenuKit.h"

#include <memory>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/KeyNames.h"

namespace menukit {

namespace {
// Builds the widgets and input listeners that menu screens share. The functions keep no state
// between calls: each listener is attached to a node, and whatever it must remember lives in its
// captures. In tapOnKey and attachButtonKeys a key press becomes a touch Began and Ended pair sent
// through the event dispatcher, so it runs the same handlers as a finger. createButton marks its
// text with kLabelTag so that buttonLabel can find it again.
constexpr int kLabelTag = 4711;
constexpr const char* kGold = "res/UI/Common/pictures/btn_gold.png";
constexpr const char* kGoldPressed = "res/UI/Common/pictures/btn_gold_pressed.png";
constexpr const char* kBlue = "res/UI/Common/pictures/btn_blue.png";
constexpr const char* kBluePressed = "res/UI/Common/pictures/btn_blue_pressed.png";
}  // namespace

eng::Node* createBackdrop(uint8_t alpha) {
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    eng::ColorLayer* layer = eng::ColorLayer::create(eng::Color4B(0, 0, 0, alpha), win.width, win.height);
    auto* swallow = eng::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    // Returning true claims the touch; swallowing applies only to claimed touches.
    swallow->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(swallow,
                                                                                               layer);
    return layer;
}

eng::Button* createButton(const std::string& text, bool primary, float width, float height,
                          std::function<void()> onClick) {
    eng::Button* button = eng::Button::create(primary ? kGold : kBlue, primary ? kGoldPressed : kBluePressed);
    button->setContentSize(eng::Size(width, height));
    button->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    // The text size follows the height alone: a button 110 high gets 60.5 point text, and a long
    // text is not shrunk to the width.
    eng::Label* label = eng::Label::createWithTTF(text, kTitleFont, height * 0.55f);
    label->setPosition(width / 2, height / 2);
    label->setTag(kLabelTag);
    button->addChild(label);
    // The listener keeps onClick, so what it captures must stay valid as long as the button can be
    // clicked. An empty function makes a click do nothing.
    button->addClickEventListener([onClick = std::move(onClick)](eng::Ref*) {
        if (onClick) onClick();
    });
    return button;
}

eng::Label* buttonLabel(eng::Button* button) {
    // Null for a null button, and for one without a tagged child that is a Label.
    return button ? dynamic_cast<eng::Label*>(button->getChildByTag(kLabelTag)) : nullptr;
}

void showFocus(eng::Node* node, bool focused) {
    if (!node) return;
    // The scale is set, not multiplied, so repeated calls do not add up, but any scale the node
    // had before is lost.
    node->setScale(focused ? 1.08f : 1.f);
    node->setColor(focused ? eng::Color3B(255, 255, 255) : eng::Color3B(170, 170, 190));
}

void tapOnKey(eng::Node* screen) {
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [](eng::KeyCode key, eng::Event* e) {
        // Other keys leave before stopPropagation and stay available to other listeners.
        if (!isActivate(key) && !isKey(key, "Space")) return;
        constexpr int kKeyTapId = 2100000;  // apart from fingers and column keys
        const eng::Size win = eng::Director::getInstance()->getVisibleSize();
        const eng::Vec2 middle(win.width / 2, win.height / 2);
        eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
        dispatcher->dispatchTouchNow(eng::TouchPhase::Began, kKeyTapId, middle);
        dispatcher->dispatchTouchNow(eng::TouchPhase::Ended, kKeyTapId, middle);
        e->stopPropagation();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, screen);
}

void attachButtonKeys(eng::Node* screen, std::vector<eng::Button*> buttons) {
    struct Focus {
        std::vector<eng::Button*> buttons;  // children of the screen: they live as long as it
        size_t index = 0;
    };
    // Shared because show and the key handler each hold a copy of the pointer and must see the
    // same index.
    auto focus = std::make_shared<Focus>();
    for (eng::Button* b : buttons)
        if (b) focus->buttons.push_back(b);
    // Without buttons no listener is attached, which also keeps n above zero for the modulo below.
    if (focus->buttons.empty()) return;
    auto show = [focus] {
        for (size_t i = 0; i < focus->buttons.size(); ++i)
            focus->buttons[i]->setScale(i == focus->index ? 1.1f : 1.f);
    };
    // The focus shows from the first key on: a player with the mouse sees the screen unchanged.
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [focus, show](eng::KeyCode key, eng::Event* e) {
        const size_t n = focus->buttons.size();
        if (isKey(key, "Right") || isKey(key, "Down") || isKey(key, "Tab")) {
            focus->index = (focus->index + 1) % n;
        } else if (isKey(key, "Left") || isKey(key, "Up")) {
            // The index is unsigned, so n is added before subtracting: with three buttons, 0
            // becomes (0 + 3 - 1) % 3 = 2, the last one.
            focus->index = (focus->index + n - 1) % n;
        } else if (isActivate(key) || isKey(key, "Space")) {
            eng::Button* b = focus->buttons[focus->index];
            const eng::Size size = b->getContentSize();
            // The button's centre in world coordinates, so the tap lands on it wherever its
            // parents place it.
            const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
            // Differs from the id in tapOnKey, so the two kinds of key tap stay distinct touches.
            constexpr int kKeyTapId = 2100001;
            eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
            dispatcher->dispatchTouchNow(eng::TouchPhase::Began, kKeyTapId, at);
            dispatcher->dispatchTouchNow(eng::TouchPhase::Ended, kKeyTapId, at);
        } else {
            return;
        }
        show();
        e->stopPropagation();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, screen);
}

bool isKey(eng::KeyCode key, const char* name) {
    return eng::keyNameOf(key) == name;
}

bool isActivate(eng::KeyCode key) {
    // Space is left out because screens differ on it: the listeners above add it themselves, while
    // in UIPause it resumes whichever button has the focus.
    return isKey(key, "Return") || isKey(key, "Keypad Enter") || isKey(key, "Pad A");
}

bool isBack(eng::KeyCode key) { return key == eng::kKeyBack || isKey(key, "Escape"); }

}  // namespace menukit
