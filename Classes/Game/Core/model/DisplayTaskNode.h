// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Records the model leaves for the views: a tap on a row (RowTaskNode) and a background
// animation to start (BackgroundTaskNode). The model never reads them back.

#include "Game/Core/model/BattleNode.h"
#include "Game/Logic/BattleTypes.h"

class DisplayTaskNode : public BattleNode {
public:
    int getState() const { return state_; }
    void setState(int state) { state_ = state; }
    float getTaskTime() const { return taskTime_; }
    void setTaskTime(float t) { taskTime_ = t; }

protected:
    DisplayTaskNode() = default;

private:
    int state_ = 0;   // owned by the views
    float taskTime_ = -1.0f;
};

class RowTaskNode : public DisplayTaskNode {
public:
    static RowTaskNode* create(float time) {
        auto* node = new RowTaskNode();
        node->setTaskTime(time);
        node->autorelease();
        return node;
    }
    int getLattice() const { return lattice_; }
    void setLattice(int lattice) { lattice_ = lattice; }

private:
    RowTaskNode() = default;
    int lattice_ = 0;
};

class BackgroundTaskNode : public DisplayTaskNode {
public:
    static BackgroundTaskNode* create(BGAnimationType type, int id) {
        auto* node = new BackgroundTaskNode();
        node->type_ = type;
        node->csbId_ = id;
        node->autorelease();
        return node;
    }
    BGAnimationType getAnimType() const { return type_; }
    int getCSBID() const { return csbId_; }

private:
    BackgroundTaskNode() = default;
    BGAnimationType type_ = BG_ANIM_BRIDGE;
    int csbId_ = -1;
};
