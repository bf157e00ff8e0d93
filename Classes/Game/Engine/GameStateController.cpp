// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/GameStateController.h"

#include "Game/Engine/GameState.h"
#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace {
const char* const kSwitchKey = "onChangeState";
}

GameStateController* GameStateController::shared() {
    static GameStateController* controller = new GameStateController();
    return controller;
}

void GameStateController::changeState(GameState* next) {
    if (!next) return;
    if (!current_) {
        current_.reset(next);
        eng::logInfo("game state: enter %s", next->name());
        eng::frametrace::Scope t("state entered", next->name());
        current_->onEnter();
        return;
    }
    current_->onExit();
    pending_.reset(next);
    eng::Director::getInstance()->getScheduler()->schedule([this](float dt) { onChangeState(dt); }, this, kSwitchKey,
                                                           kSwitchInterval, false);
}

void GameStateController::onChangeState(float) {
    if (!pending_) return;
    current_->setExited(true);
    pending_->setReady(true);
    // The old state goes before the new one builds, so nothing of it outlives the switch.
    current_.reset();
    GameState* next = pending_.get();
    eng::logInfo("game state: enter %s", next->name());
    current_ = std::move(pending_);
    // Current and unscheduled before it enters, so a switch it asks for while entering (a
    // battle with nothing to play goes home) stands.
    eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    eng::frametrace::Scope t("state entered", next->name());
    next->onEnter();
}

void GameStateController::reset() {
    eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    current_.reset();
    pending_.reset();
}
