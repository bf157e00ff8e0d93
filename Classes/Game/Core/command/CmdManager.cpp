// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/command/CmdManager.h"

#include <memory>

#include "Game/Core/command/BaseTimeCmd.h"
#include "Game/Core/command/TouchObserver.h"
#include "Game/Core/model/BattleField.h"

// Every kind gets an empty slot up front, so reset() and getDropCmd() find an entry for each.
CmdManager::CmdManager() : heap_(kCapacity, ORD_LESS) {
    for (CmdType t : {CMD_AUTO_MOVE, CMD_LONG, CMD_TRANS, CMD_LOOP}) slots_[t] = nullptr;
}

CmdManager* CmdManager::getInstance() {
    static CmdManager* instance = new CmdManager();   // lives for the process
    return instance;
}

// Set the execution time before this call: the heap compares it only while elements move, so a
// later change would leave the order wrong.
void CmdManager::push(BaseTimeCmd* cmd) {
    if (!cmd) return;
    cmd->retain();
    heap_.push(cmd);
}

void CmdManager::update(float now) {
    curTime_ = now;
    // The top is read again on each pass because execute() may push more commands. A command that
    // kept pushing others due by `now` would never let this loop end.
    while (heap_.getSize() > 0 && heap_.top()->getExeTime() <= now) {
        // It leaves the heap before it runs, since its own pushes may reorder the heap. The
        // queue's reference is held until after execute(), so a command may clear its own slot
        // while running.
        BaseTimeCmd* cmd = heap_.pop();
        cmd->execute();
        cmd->release();
    }
}

void CmdManager::SetDropCmd(CmdType type, BaseTimeCmd* cmd) {
    BaseTimeCmd*& slot = slots_[type];
    if (slot) {
        // The mark must come before the release, which may be the last reference.
        slot->setDrop(true);
        slot->release();
        slot = nullptr;
    }
    if (cmd) {
        cmd->retain();
        slot = cmd;
    }
}

BaseTimeCmd* CmdManager::getDropCmd(CmdType type) const {
    auto it = slots_.find(type);
    return it == slots_.end() ? nullptr : it->second;
}

void CmdManager::reset() {
    while (BaseTimeCmd* cmd = heap_.pop()) cmd->release();
    heap_ = BinaryHeap(kCapacity, ORD_LESS);
    curTime_ = 0.0f;
    for (auto& [type, cmd] : slots_) {
        if (cmd) cmd->release();
        cmd = nullptr;
    }
}

// This only stores the set-up function; the reset and the new observers happen when the field runs
// it.
void installBattleCommands() {
    BattleField::getInstance()->setCommandSetUp([](BattleField& field) {
        CmdManager::getInstance()->reset();
        field.addObserver(std::make_unique<TouchBlockObserver>());
        field.addObserver(std::make_unique<TouchBigBlockObserver>());
        field.addObserver(std::make_unique<DoubleBlockObserver>());
        field.addObserver(std::make_unique<LongBlockObserver>());
    });
}
