// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The base of the battle model's tree. Views mirror the tree; commands change it.
//
// A parent retains its children and a child points back at its parent without a reference.
// Adding a node that already has a parent is a programming error.
//
// Thread contract: main thread only.

#include <vector>

#include "engine/base/Ref.h"

class BattleNode : public eng::Ref {
public:
    static BattleNode* create();   // autoreleased
    ~BattleNode() override;

    virtual void add_child(BattleNode* child);
    // Removes the first occurrence; a node that is not a child is ignored.
    virtual void remove_child(BattleNode* child);
    virtual void remove_all_children();
    virtual BattleNode* getParent() const { return parent_; }
    virtual void setParent(BattleNode* parent) { parent_ = parent; }
    virtual const std::vector<BattleNode*>& getAllChildren() const { return children_; }

    // Battle time up to which this node's position-like state has been brought.
    float getLastUpdateTime() const { return lastUpdateTime_; }
    void setLastUpdateTime(float t) { lastUpdateTime_ = t; }

protected:
    BattleNode() = default;
    void releaseChildren();

    std::vector<BattleNode*> children_;
    BattleNode* parent_ = nullptr;
    float lastUpdateTime_ = 0.0f;
};
