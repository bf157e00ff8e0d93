// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The engine wrapper: the one scene of the game and its three tagged slots. A state puts its
// main node into the scene-content slot; the screen manager puts the main screen into the
// main-layer slot; the HUD slot is reserved.
//
// Thread contract: main thread only.

#include "Base/CSingleton.h"
#include "Game/Engine/GameScreen.h"
#include "engine/base/Ref.h"

namespace eng {
class Node;
}

class GameEngine : public CSingleton<GameEngine> {
public:
    static constexpr int kSceneTag = 128;
    static constexpr int kMainLayerTag = 256;
    static constexpr int kHUDTag = 512;

    GameEngine() = default;
    ~GameEngine() override = default;

    void RunEngine();
    GameScreen* GetScreen() const { return screen_.get(); }
    eng::Node* GetCurScene() const;
    eng::Node* GetMainLayer() const;
    eng::Node* GetHUD() const;

    void RunScene(eng::Node* node);
    void PopScene();
    void RunMainLayer(eng::Node* layer);
    void PopMainLayer();

private:
    eng::Node* child(int tag) const;

    eng::RefPtr<GameScreen> screen_;
};
