// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/model/RowNode.h"

#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/DisplayTaskNode.h"

// Builds one table row and holds its accompaniment marks and tap records twice: as children of
// container nodes under the row, and in plain pointer lists that keep the order of adding.
RowNode::RowNode() {
    bonusContainer_ = BattleNode::create();
    add_child(bonusContainer_);
    taskContainer_ = BattleNode::create();
    add_child(taskContainer_);
}

RowNode* RowNode::create(unsigned lattice, RowType type, int touchTimes) {
    auto* row = new RowNode();
    row->lattice_ = lattice;
    row->type_ = type;
    row->touchTimes_ = touchTimes;
    row->autorelease();
    return row;
}

void RowNode::add_bounus(BounusRowNode* bonus) {
    bonusContainer_->add_child(bonus);
    // Nothing sorts this list, so marks have to be added lowest first.
    bonuses_.push_back(bonus);
}

void RowNode::add_task(RowTaskNode* task) {
    taskContainer_->add_child(task);
    tasks_.push_back(task);
}
