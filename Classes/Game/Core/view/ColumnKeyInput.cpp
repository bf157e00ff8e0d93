// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/ColumnKeyInput.h"

#include <algorithm>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Logic/PlayerPrefs.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/KeyNames.h"

namespace {

// The frame being drawn: a touch command is judged on the frame after the one it came in.
long frameNumber() {
    return static_cast<long>(eng::Director::getInstance()->getTotalFrames());
}

}  // namespace

ColumnKeyInput* ColumnKeyInput::create(BattleTableLayer* table) {
    auto* input = new ColumnKeyInput();
    input->table_ = table;
    input->autorelease();
    return input;
}

void ColumnKeyInput::onEnter() {
    eng::Node::onEnter();
    if (listener_) return;
    listener_ = eng::EventListenerKeyboard::create();
    listener_->retain();
    listener_->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) {
        if (keyPressed(PlayerPrefs::columnForKey(eng::keyNameOf(key)))) e->stopPropagation();
    };
    listener_->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) {
        if (keyReleased(PlayerPrefs::columnForKey(eng::keyNameOf(key)))) e->stopPropagation();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                               this);
}

void ColumnKeyInput::onExit() {
    if (listener_) {
        eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
        listener_->release();
        listener_ = nullptr;
    }
    eng::Node::onExit();
}

bool ColumnKeyInput::paused() const {
    // The pause overlay pauses the battle scene's root, our parent.
    for (const eng::Node* n = this; n; n = n->getParent())
        if (n->isPaused()) return true;
    return false;
}

bool ColumnKeyInput::targetPoint(int column, eng::Vec2& out) const {
    if (!table_ || !table_->getTableNode()) return false;
    TableNode* tbl = table_->getTableNode();
    const std::vector<BattleRowLayer*>& rows = table_->getRows();
    const bool fresh = pendingFrame_ == frameNumber();
    float bottom = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        RowNode* node = tbl->getChildByIndex(static_cast<int>(i));
        const float height = rows[i]->getHeight();
        bool waiting = node && !node->getIsTouched();
        if (waiting && fresh) {
            auto it = pending_.find(node);
            if (it != pending_.end()) {
                const Pending& p = it->second;
                // Already covered by this frame's presses: a single or long tile by one press
                // on its column, a double row by both, a big tile by as many presses as it
                // still needs.
                if (node->getType() == ROW_BIG)
                    waiting = p.presses < node->getTouchTimes();
                else
                    waiting = (p.lattice & node->getLattice()) != node->getLattice();
            }
        }
        if (!waiting) {
            bottom += height;
            continue;
        }
        // Inside the lowest cell of the row: a long tile takes a press near its lower end only.
        const float cell = node->getHeight() > 0 ? height / node->getHeight() : height;
        const float y = bottom + std::min(cell, height) / 2;
        const float x = (static_cast<float>(column) + 0.5f) * BattleLayer::columnWidth();
        out = table_->convertToWorldSpace(eng::Vec2(x, y));
        return true;
    }
    return false;
}

bool ColumnKeyInput::keyPressed(int column) {
    if (column < 0 || column >= PlayerPrefs::kColumns) return false;
    if (paused() || !table_) return true;
    eng::Vec2 at;
    if (!targetPoint(column, at)) return true;
    if (pendingFrame_ != frameNumber()) {
        pending_.clear();
        pendingFrame_ = frameNumber();
    }
    // Remember what this press covers, for the next key of the same frame.
    TableNode* tbl = table_->getTableNode();
    const eng::Vec2 local = table_->convertToNodeSpace(at);
    float bottom = 0;
    bool aboveAnother = false;  // a lower row is waiting for this frame's earlier press
    const std::vector<BattleRowLayer*>& rows = table_->getRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const float height = rows[i]->getHeight();
        RowNode* node = tbl->getChildByIndex(static_cast<int>(i));
        if (local.y > bottom && local.y <= bottom + height) {
            if (node) {
                Pending& p = pending_[node];
                p.lattice |= 1u << column;
                ++p.presses;
            }
            break;
        }
        if (node && pending_.count(node)) aboveAnother = true;
        bottom += height;
    }
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    const int id = kFirstKeyTouchId + column;
    // The judgement ignores a tap above a row not played yet, and the commands of one frame
    // may run in any order: a press meant for the row after the one just pressed waits for
    // the next frame, when the lower row has been judged.
    deferred_[column] = aboveAnother;
    pressedAt_[column] = at;
    if (aboveAnother) {
        dispatcher->queueTouch(eng::TouchPhase::Began, id, at);
    } else {
        dispatcher->dispatchTouchNow(eng::TouchPhase::Began, id, at);
    }
    return true;
}

bool ColumnKeyInput::keyReleased(int column) {
    if (column < 0 || column >= PlayerPrefs::kColumns) return false;
    // A release always ends the key's touch, paused or not (an unknown touch is ignored).
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    const int id = kFirstKeyTouchId + column;
    // After a press that waits for the next frame, so the touch ends after it began.
    if (deferred_[column] && pendingFrame_ == frameNumber()) {
        dispatcher->queueTouch(eng::TouchPhase::Ended, id, pressedAt_[column]);
    } else {
        dispatcher->dispatchTouchNow(eng::TouchPhase::Ended, id, pressedAt_[column]);
    }
    deferred_[column] = false;
    return true;
}
