// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The base of every screen: a layer that the game logic hands data to through Notify, whose
// payload type depends on the screen (see eUI.h and each screen).
//
// Thread contract: main thread only.

#include <string>

#include "engine/scene/Scene.h"

class UIBase : public eng::Layer {
public:
    bool init() override { return eng::Layer::init(); }
    virtual void Notify(void* data) { (void)data; }

    // The node named `name` under `root`: the root itself, else depth first in child order;
    // null when nothing matches or `root` is null.
    static eng::Node* seekNodeByName(eng::Node* root, const std::string& name);
};
