// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/GameEngine.h"

#include "Game/Engine/GameScreen.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

// Keeps a single screen and finds its slots by tag, not by stored pointer. RunEngine has to come
// first: until screen_ is set, lookups give null and the Run and Pop calls change nothing. An
// occupied slot refuses new content, so callers pop before they run.
void GameEngine::RunEngine() {
    screen_ = GameScreen::create();
    eng::Director* director = eng::Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(screen_.get());
    } else {
        director->runWithScene(screen_.get());
    }
    eng::Layer* main = eng::Layer::create();
    main->setTag(kMainLayerTag);
    // Order 1, as in RunMainLayer, is higher than the 0 RunScene gives the scene content.
    screen_->addChild(main, 1);
    eng::Layer* hud = eng::Layer::create();
    hud->setTag(kHUDTag);
    screen_->addChild(hud);
}

eng::Node* GameEngine::child(int tag) const { return screen_ ? screen_->getChildByTag(tag) : nullptr; }
eng::Node* GameEngine::GetCurScene() const { return child(kSceneTag); }
eng::Node* GameEngine::GetMainLayer() const { return child(kMainLayerTag); }
eng::Node* GameEngine::GetHUD() const { return child(kHUDTag); }

void GameEngine::RunScene(eng::Node* node) {
    if (!node) {
        eng::logInfo("Scene is null");
        return;
    }
    if (!screen_) return;
    if (GetCurScene()) {
        // Installing over live content is a caller bug; keep what is shown rather than stack two.
        eng::logError("GameEngine::runScene cur scene is not null");
        return;
    }
    node->setTag(kSceneTag);
    screen_->addChild(node, 0);
}

void GameEngine::PopScene() {
    if (!screen_) return;
    screen_->removeChildByTag(kSceneTag, true);
}

void GameEngine::RunMainLayer(eng::Node* layer) {
    // RunEngine already fills this slot with an empty layer, so even the first call needs
    // PopMainLayer before it; otherwise the new layer is ignored without a log line.
    if (!screen_ || !layer || GetMainLayer()) return;
    layer->setTag(kMainLayerTag);
    screen_->addChild(layer, 1);
}

void GameEngine::PopMainLayer() {
    if (!screen_) return;
    screen_->removeChildByTag(kMainLayerTag, true);
}
