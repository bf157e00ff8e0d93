// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The root of a drawn tree (Scene) and a plain full-screen container (Layer). Both start with the
// design size as content size, anchored at their lower-left corner at the origin, so their node
// space is design space.

#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();   // autoreleased
    bool init() override;
};

class Layer : public Node {
public:
    static Layer* create();   // autoreleased
    bool init() override;
};

}  // namespace eng
