// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The game's one scene. It has no behaviour of its own: GameEngine fills its three slots.

#include "engine/scene/Scene.h"

class GameScreen : public eng::Scene {
public:
    static GameScreen* create();   // autoreleased
};
