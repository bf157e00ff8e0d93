// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIPause.h"

#include "Game/Core/model/BattleField.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"

namespace {

eng::Node* battleHud() { return dynamic_cast<eng::Node*>(UIManager::GetInstance()->GetUI(UI_BATTLE_MASTER)); }

bool isPauseKey(eng::KeyCode key) {
    return menukit::isKey(key, "P") || menukit::isKey(key, "Space") || menukit::isKey(key, "Pad Start");
}

}  // namespace

UIPause* UIPause::create() {
    auto* screen = new UIPause();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool UIPause::init() {
    if (!UIBase::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    // Added first, so it is drawn under the title and buttons.
    addChild(menukit::createBackdrop(170));

    eng::Label* title = eng::Label::createWithTTF("Paused", menukit::kTitleFont, 150);
    title->setPosition(win.width / 2, win.height * 0.66f);
    addChild(title);

    const float w = win.width * 0.6f, h = 110.f;
    resume_ = menukit::createButton("Resume", true, w, h, [this] { Resume(); });
    resume_->setPosition(win.width / 2, win.height * 0.46f);
    addChild(resume_);
    levels_ = menukit::createButton("Levels", false, w, h, [this] { Levels(); });
    // The centres lie 1.5 heights apart, 165 points, which leaves 55 between the two buttons.
    levels_->setPosition(win.width / 2, win.height * 0.46f - h * 1.5f);
    addChild(levels_);
    setFocus(0);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) { onKeyPressed(key, e); };
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

UIPause* UIPause::Shown() {
    if (!UIManager::GetInstance()) return nullptr;
    auto* shown = dynamic_cast<UIPause*>(UIManager::GetInstance()->GetUI(UI_PAUSE));
    // An overlay that is closing may still be found by its identifier; done_ rules it out.
    return shown && !shown->done_ ? shown : nullptr;
}

void UIPause::pauseScene(eng::Node* node, bool pause) {
    if (!node) return;
    if (pause) {
        node->pause();
    } else {
        node->resume();
    }
    // Pausing a node does not reach its children, so the whole tree is walked.
    for (eng::Node* child : node->getChildren()) pauseScene(child, pause);
}

bool UIPause::PauseBattle() {
    if (Shown()) return true;
    // Only a battle that is being played: not the level select, not a run that has ended.
    if (!battleHud()) return false;
    eng::Node* scene = CSingleton<GameEngine>::GetInstance()->GetCurScene();
    if (!scene || BattleField::getInstance()->getIsDead()) return false;
    // Fingers and keys held now are let go, as when the app leaves the screen.
    eng::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    pauseScene(scene, true);
    // The HUD's own timers (the song's progress) stand still with the battle; its panels and
    // the overlay on it go on.
    if (eng::Node* hud = battleHud()) hud->pause();
    CSingleton<GameClient>::GetInstance()->SleepGame();
    UIManager::GetInstance()->AddUI(UI_PAUSE);
    eng::logInfo("battle: paused");
    UIPause* shown = Shown();
    // Over everything the HUD draws, its panels included.
    if (shown) shown->setLocalZOrder(kOverlayZ);
    return shown != nullptr;
}

void UIPause::KeepQuietWhileShown() {
    if (Shown()) CSingleton<GameClient>::GetInstance()->SleepGame();
}

void UIPause::attachTrigger(eng::Node* hud) {
    auto* keys = eng::EventListenerKeyboard::create();
    // Escape pauses too: on a desktop that is what it does in a game (the back key, on
    // Backspace or the controller's Back, still leaves the battle).
    keys->onKeyPressed = [](eng::KeyCode key, eng::Event* e) {
        if ((isPauseKey(key) || menukit::isKey(key, "Escape")) && PauseBattle()) e->stopPropagation();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, hud);
}

void UIPause::Resume() {
    if (done_) return;
    done_ = true;
    pauseScene(CSingleton<GameEngine>::GetInstance()->GetCurScene(), false);
    if (eng::Node* hud = battleHud()) hud->resume();
    // The return from the background: mixer on, a running battle realigned on its next frame.
    CSingleton<GameClient>::GetInstance()->AwakeGame();
    eng::logInfo("battle: resumed");
    removeFromParentAndCleanup(true);
}

void UIPause::Levels() {
    if (done_) return;
    done_ = true;
    // The next battle needs the mixer running; the paused scene goes with this state.
    CSingleton<GameClient>::GetInstance()->AwakeGame();
    if (CLogic* game = uikit::logic()) game->TouchHome();
}

void UIPause::setFocus(int index) {
    focus_ = index;
    menukit::showFocus(resume_, focus_ == 0);
    menukit::showFocus(levels_, focus_ == 1);
}

void UIPause::onKeyPressed(eng::KeyCode key, eng::Event* event) {
    // While the overlay is up no key reaches the battle or the HUD beneath it.
    event->stopPropagation();
    if (done_) return;
    // Leaving acts on the release of a press seen here: the release of the Escape that
    // opened the overlay must not close it again.
    if (menukit::isBack(key)) backPressed_ = true;
    if (isPauseKey(key)) {
        Resume();
    } else if (menukit::isKey(key, "Up") || menukit::isKey(key, "Left")) {
        setFocus(0);
    } else if (menukit::isKey(key, "Down") || menukit::isKey(key, "Right")) {
        setFocus(1);
    } else if (menukit::isActivate(key)) {
        if (focus_ == 0) {
            Resume();
        } else {
            Levels();
        }
    }
}

void UIPause::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    event->stopPropagation();
    if (!done_ && backPressed_ && menukit::isBack(key)) Levels();
}
