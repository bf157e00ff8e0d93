// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace eng {

// Builds scenes and layers in two steps, constructing the node and then calling init() to give it
// the visible size, and returns it autoreleased, so a caller that keeps it must retain it.
Scene* Scene::create() {
    auto* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer* Layer::create() {
    auto* l = new Layer();
    l->init();
    l->autorelease();
    return l;
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace eng
