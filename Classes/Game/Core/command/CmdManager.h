// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The battle's timed command queue. The battle scene calls update() with the battle clock
// once per frame; every command due by then runs, in time order, including commands pushed
// while running with a time already reached.
//
// Four kinds of command can be superseded (the drop slots): the queue remembers the latest
// of each and marks the previous one dropped when a new one takes the slot. The command stays
// in the heap and does nothing when due.
//
// Thread contract: main thread only.

#include <map>

#include "Game/Core/command/BinaryHeap.h"

class BaseTimeCmd;

enum CmdType {
    CMD_AUTO_MOVE = 0,   // the scroll step
    CMD_LONG = 1,        // the long-tile deadline
    CMD_TRANS = 2,       // the bridge animation
    CMD_LOOP = 3,        // the section loop animation
};

class CmdManager {
public:
    static CmdManager* getInstance();

    void push(BaseTimeCmd* cmd);   // retains it
    BaseTimeCmd* top() const { return heap_.top(); }
    BaseTimeCmd* pop() { return heap_.pop(); }   // the caller takes over the queue's reference
    void update(float now);
    float getCurTime() const { return curTime_; }
    int getSize() const { return heap_.getSize(); }

    // The slot's old command (if any) is marked dropped and let go; `cmd` (may be null) takes
    // the slot. The caller pushes the new command itself.
    void SetDropCmd(CmdType type, BaseTimeCmd* cmd);
    BaseTimeCmd* getDropCmd(CmdType type) const;
    BaseTimeCmd* getLongDropCmd() const { return getDropCmd(CMD_LONG); }
    BaseTimeCmd* getTransDropCmd() const { return getDropCmd(CMD_TRANS); }
    BaseTimeCmd* getLoopDropCmd() const { return getDropCmd(CMD_LOOP); }

    // Empties the queue and the slots; the clock goes back to 0.
    void reset();

private:
    CmdManager();
    ~CmdManager() = default;

    static constexpr int kCapacity = 100;
    BinaryHeap heap_;
    float curTime_ = 0.0f;
    std::map<CmdType, BaseTimeCmd*> slots_;   // each retains its command
};

// Installs what a battle's set-up asks of the commands (BattleField::setCommandSetUp): the
// queue emptied and the four judges registered. Whoever sets up battles calls it once first.
void installBattleCommands();
