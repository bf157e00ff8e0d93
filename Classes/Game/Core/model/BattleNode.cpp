// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/model/BattleNode.h"

#include <algorithm>
#include <cassert>

// Keeps a tree of reference-counted nodes in which a parent's reference keeps its children alive;
// a new node has only its autoreleased creation reference, so it must be added to a parent or
// retained to last.
BattleNode* BattleNode::create() {
    auto* node = new BattleNode();
    node->autorelease();
    return node;
}

BattleNode::~BattleNode() { releaseChildren(); }

void BattleNode::releaseChildren() {
    // Detach first: a child kept alive elsewhere must not point at a dead parent.
    std::vector<BattleNode*> old;
    old.swap(children_);
    for (BattleNode* child : old) {
        child->setParent(nullptr);
        child->release();
    }
}

void BattleNode::add_child(BattleNode* child) {
    assert(child && child->getParent() == nullptr && "node->getParent()==nullptr");
    if (!child) return;
    child->setParent(this);
    child->retain();
    children_.push_back(child);
}

void BattleNode::remove_child(BattleNode* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // The parent pointer is cleared before the release, because that may destroy the child.
    child->setParent(nullptr);
    child->release();
}

void BattleNode::remove_all_children() { releaseChildren(); }
