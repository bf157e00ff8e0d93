// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One accompaniment mark of an accompaniment row. Its height is the distance from the previous
// mark (from the row's lower edge for the first), so the running sum of heights is the hold
// length at which the mark's note is due.

#include "Game/Core/model/BattleNode.h"
#include "Game/Logic/BattleTypes.h"

class BounusRowNode : public BattleNode {
public:
    static BounusRowNode* create() {
        auto* node = new BounusRowNode();
        node->autorelease();
        return node;
    }

    BounusState getGain() const { return gain_; }
    void setGain(BounusState state) { gain_ = state; }
    float getHeight() const { return height_; }
    void setHeight(float h) { height_ = h; }

private:
    BounusRowNode() = default;

    [[maybe_unused]] int reserved_ = 1;
    BounusState gain_ = BONUS_NONE;
    float height_ = -1.0f;
};
