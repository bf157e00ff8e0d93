// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Switches between game states. The first state enters at once; after that a switch makes the
// current state leave now and the next one enter on the first 0.1 s scheduler tick, so the old
// state has finished leaving (its screen handlers have returned) before the new one builds. A
// second request before that tick replaces the pending state, which then never enters.
//
// One controller for the process, made on first shared() and never deleted (it is a
// scheduler target). Thread contract: main thread only.

#include <memory>

#include "engine/base/Ref.h"

class GameState;

class GameStateController : public eng::Ref {
public:
    static GameStateController* shared();

    // Takes ownership; null is ignored.
    void changeState(GameState* next);
    void onChangeState(float dt);

    GameState* GetCurState() const { return current_.get(); }
    GameState* GetPendingState() const { return pending_.get(); }
    // Drops both states and the switch timer (tests, restarting the shell).
    void reset();

    static constexpr float kSwitchInterval = 0.1f;

private:
    GameStateController() = default;
    std::unique_ptr<GameState> current_;
    std::unique_ptr<GameState> pending_;
};
