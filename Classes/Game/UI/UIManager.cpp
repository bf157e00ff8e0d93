// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIManager.h"

#include "Game/Engine/CResourceManager.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/ScreenSeam.h"
#include "Game/UI/UIBase.h"
#include "Game/UI/UIBattleMaster.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"

void UIManager::init() { factory_ = std::make_unique<SimpleFactory>(); }

void UIManager::AddUI(eUI id) {
    UIBase* screen = getUI(id, false);
    if (!screen) return;
    if (isMainUI(id)) {
        addMainUI(screen);
    } else if (isChildUI(id)) {
        screen->setTag(id);
        addChildUI(screen);
    }
}

UIBase* UIManager::getUI(eUI id, bool fresh) {
    if (!fresh) {
        auto it = screens_.find(id);
        if (it != screens_.end()) return it->second;
    }
    return createUI(id, fresh);
}

UIBase* UIManager::createUI(eUI id, bool) { return factory_ ? factory_->createProduct(id) : nullptr; }

void UIManager::addMainUI(UIBase* screen) {
    if (!screen) return;
    GameEngine* engine = CSingleton<GameEngine>::GetInstance();
    engine->PopMainLayer();
    engine->RunMainLayer(screen);
    // The screen before went out through black (the title fades itself out); the new one comes
    // in from black instead of appearing at once.
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    auto* veil = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 255), win.width, win.height);
    veil->setName(kFadeInName);
    screen->addChild(veil, kFadeInZ);
    veil->runAction(eng::Sequence::create({eng::FadeOut::create(kFadeInSeconds), eng::RemoveSelf::create()}));
}

void UIManager::addChildUI(UIBase* screen) {
    if (!screen) return;
    eng::Node* main = CSingleton<GameEngine>::GetInstance()->GetMainLayer();
    if (!main) {
        // No main screen to sit on: the default main screen is not a screen of its own, so
        // the child has nowhere to go.
        eng::logInfo("ui: no main screen for child screen %d; dropped", screen->getTag());
        return;
    }
    main->addChild(screen);
}

UIBase* UIManager::GetUI(eUI id) {
    GameEngine* engine = CSingleton<GameEngine>::GetInstance();
    eng::Node* main = engine->GetMainLayer();
    if (isMainUI(id)) return dynamic_cast<UIBase*>(main);
    if (isChildUI(id) && main) return dynamic_cast<UIBase*>(main->getChildByTag(id));
    return nullptr;
}

static_assert(kScreenHome == UI_MASTER && kScreenBattleHud == UI_BATTLE_MASTER && kScreenStartup == UI_STARTUP,
              "the shell numbers its screens as the screen manager does");

void installScreens() {
    ScreenSeam& seam = screenSeam();
    seam.show = [](int screen) { CSingleton<UIManager>::GetInstance()->AddUI(static_cast<eUI>(screen)); };
    seam.notify = [](int screen, void* payload) {
        UIBase* shown = CSingleton<UIManager>::GetInstance()->GetUI(static_cast<eUI>(screen));
        // A main-screen lookup answers with whatever main screen is up; the HUD's payload must
        // reach the HUD and nothing else.
        if (screen == UI_BATTLE_MASTER && !dynamic_cast<UIBattleMaster*>(shown)) return false;
        if (!shown) return false;
        shown->Notify(payload);
        return true;
    };
    seam.pictures = [](int screen) {
        if (screen == UI_MASTER) return CResourceManager::ScenePictures("Level.csb");
        if (screen != UI_BATTLE_MASTER) return std::vector<std::string>{};
        // Every battle ends on one of the result screens: their pictures go with the HUD's, so
        // the screen that ends a level does not decode them on the main thread.
        return CResourceManager::ScenePictures({"passv4.csb", "starv4.csb", "failv4.csb"}, UIBattleMaster::Pictures());
    };
}
