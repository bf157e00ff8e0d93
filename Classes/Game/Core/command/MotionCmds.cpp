// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/command/MotionCmds.h"

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CBlockCell.h"

namespace {

// Sets the time before anyone can push the command, as the heap orders by it. The creator keeps no
// reference of its own, so a caller that needs the command later must retain it or push it.
template <typename T>
T* autoreleased(T* cmd, float time) {
    cmd->setExeTime(time);
    cmd->autorelease();
    return cmd;
}

// Without a settlement the result is dropped silently.
void book(const CBlockCell& cell) {
    if (CBattleSettlement* s = BattleField::getInstance()->getSettlement()) s->AddOperate(cell);
}

ChangeBPMCmd::Listener& bpmListener() {
    static ChangeBPMCmd::Listener listener;
    return listener;
}

TableNode* table() { return static_cast<TableNode*>(BattleField::getInstance()->getNode("tableNode")); }

// The slot and the heap each take their own reference, so superseding a command in the slot leaves
// the old one valid in the heap until its time comes.
void queueInSlot(CmdType slot, BaseTimeCmd* cmd) {
    CmdManager* q = CmdManager::getInstance();
    q->SetDropCmd(slot, cmd);
    q->push(cmd);
}

}  // namespace

AutoMoveCmd* AutoMoveCmd::create(float time) { return autoreleased(new AutoMoveCmd(), time); }

// Advances the table by one row at the command's own time T, not the frame's, then schedules what
// depends on the new position: the next step, a long tile's deadline and the background
// animations. Each goes through its slot, so a speed change can find and replace it.
void AutoMoveCmd::execute() {
    if (isDrop()) return;
    BattleField* field = BattleField::getInstance();
    TableNode* tbl = table();
    if (!tbl || tbl->getSize() == 0) return;
    const float T = getExeTime();
    const float speed = field->getSpeed();
    RowNode* lowest = tbl->getChildByIndex(0);
    // Position at T is the stored distance plus the travel since the last update: 0.1 stored, 0.5
    // s at speed 2 gives 1.1. For a row of height 1, 0.1 is then carried over.
    const float d = tbl->getMoveDis() + (T - tbl->getLastUpdateTime()) * speed;

    if (!lowest->getIsTouched()) {
        // The row scrolled away unplayed: the battle is lost and no further step follows.
        field->setIsDead(true);
        // No cell was pressed, so the lattice is 0; a wrong tap stores the pressed one.
        field->setDeadLattice(0);
        field->setDeadRow(lowest);
        book(CBlockCell(lowest->getType(), 0, 0, true, "miss", lowest->getMusicIndex() + 1));
        return;
    }

    // The overshoot past the row's top is carried into the next row, so a late frame does
    // not shift the rhythm.
    const float rest = d - lowest->getHeight();
    tbl->setMoveDis(rest);
    tbl->remove_child(lowest);
    tbl->add_randomRow();
    RowNode* next = tbl->getChildByIndex(0);
    field->setLastTileTime(T - rest / speed);

    // Only the part of the new lowest row not yet crossed remains: height 1 with 0.1 carried over
    // at speed 2 is due 0.45 s after T.
    queueInSlot(CMD_AUTO_MOVE, AutoMoveCmd::create(T + (next->getHeight() - rest) / speed));

    // Brought up to T before the deadlines below are made, because they store this distance as
    // their starting point.
    field->setMovedDistance(field->getMovedDistance() + (T - field->getLastUpdateTime()) * speed);
    field->setLastUpdateTime(T);

    // A row already pressed while higher up needs no deadline.
    if ((next->getType() == ROW_LONG || next->getType() == ROW_ACCOMPANY) && !next->getIsTouched()) {
        queueInSlot(CMD_LONG, LongDeadCmd::create(T + (1.5f - rest) / speed, field->getMovedDistance(), next));
    }

    RowNode* top = tbl->getLastChild();
    KMusicBlockBuilder* builder = field->getBuilder();
    if (top && builder) {
        float below = 0.0f;   // heights of every row but the top one
        for (int i = 0; i + 1 < tbl->getSize(); ++i) below += tbl->getChildByIndex(i)->getHeight();
        const float rows = static_cast<float>(field->getRow());

        if (top->getMusicIndex() == field->getAnimIndex()) {
            // The distance from the top row's lower edge down to the height getRow(). With 5
            // below, 4 rows, speed 2 and offset 0.25, the task is due after 0.5 + 0.25 s, and its
            // length is 0.5 + 1 = 1.5 rows, which at speed 2 is the same 0.75 s.
            const float u = below - rows;
            const float offset = field->getOffset();
            queueInSlot(CMD_TRANS, AddBGTaskCmd::create(T + u / speed + offset, builder->GetBridgeAniID(), BG_ANIM_BRIDGE,
                                                        field->getMovedDistance(), offset * speed + u));
        }
        // The section's last block is on top, so the loop animation is timed to that row's upper
        // edge, hence its own height is added. A next builder with animation id 0 schedules
        // nothing.
        if (top->getMusicIndex() == static_cast<int>(builder->GetBlocks().size()) - 1) {
            const float v = below + top->getHeight() - rows;
            KMusicBlockBuilder* nextBuilder = field->getNextBuilder();
            if (nextBuilder && nextBuilder->GetAniID() != 0) {
                queueInSlot(CMD_LOOP, AddBGTaskCmd::create(T + v / speed, nextBuilder->GetAniID(), BG_ANIM_LOOP,
                                                           field->getMovedDistance(), v));
            }
        }
    }
    // Pairs with the carried distance stored above: the move distance is the position at this
    // time, and both must change together.
    tbl->setLastUpdateTime(T);
}

SpeedCmd* SpeedCmd::create(float time, float speed) {
    SpeedCmd* cmd = autoreleased(new SpeedCmd(), time);
    cmd->speed_ = speed;
    return cmd;
}

// Closes the stretch travelled at the old speed, then replaces each pending slot command with one
// whose remaining distance is covered at the new speed. The replaced commands stay in the heap,
// marked dropped.
void SpeedCmd::execute() {
    BattleField* field = BattleField::getInstance();
    CmdManager* q = CmdManager::getInstance();
    const float T = getExeTime();
    // Read before the field takes the new speed; the travel up to T below still happened at the
    // old one.
    const float old = field->getSpeed();
    const float S = speed_;
    field->setSpeed(S);

    TableNode* tbl = table();
    float d = 0.0f;
    if (tbl) {
        d = tbl->getMoveDis() + (T - tbl->getLastUpdateTime()) * old;
        tbl->setMoveDis(d);
        tbl->setLastUpdateTime(T);
    }
    const float m = field->getMovedDistance() + (T - field->getLastUpdateTime()) * old;
    field->setMovedDistance(m);
    field->setLastUpdateTime(T);

    // The cast is unchecked, so this slot must hold nothing but LongDeadCmd. Start 10, now 10.5
    // leaves 1 row of the 1.5, which at speed 2 is due in 0.5 s. The start distance is passed on
    // unchanged, so repeated speed changes do not lose progress.
    if (auto* dead = static_cast<LongDeadCmd*>(q->getLongDropCmd())) {
        queueInSlot(CMD_LONG, LongDeadCmd::create(T + (1.5f - (m - dead->getStartDis())) / S, dead->getStartDis(),
                                                  dead->getRowNode()));
    }
    // A task of length 1.5 with 0.5 already scrolled has 1 row left: 0.25 s at speed 4.
    if (auto* bridge = static_cast<AddBGTaskCmd*>(q->getTransDropCmd())) {
        queueInSlot(CMD_TRANS, AddBGTaskCmd::create(T + (bridge->getLength() - (m - bridge->getStartDis())) / S,
                                                    bridge->getAnimID(), BG_ANIM_BRIDGE, bridge->getStartDis(),
                                                    bridge->getLength()));
    }
    if (auto* loop = static_cast<AddBGTaskCmd*>(q->getLoopDropCmd())) {
        queueInSlot(CMD_LOOP, AddBGTaskCmd::create(T + (loop->getLength() - (m - loop->getStartDis())) / S,
                                                   loop->getAnimID(), BG_ANIM_LOOP, loop->getStartDis(),
                                                   loop->getLength()));
    }
    if (tbl && tbl->getSize() > 0)
        queueInSlot(CMD_AUTO_MOVE, AutoMoveCmd::create(T + (tbl->getChildByIndex(0)->getHeight() - d) / S));
}

ChangeBPMCmd* ChangeBPMCmd::create(float time, int bpm) {
    ChangeBPMCmd* cmd = autoreleased(new ChangeBPMCmd(), time);
    cmd->bpm_ = bpm;
    return cmd;
}

void ChangeBPMCmd::setListener(Listener listener) { bpmListener() = std::move(listener); }

void ChangeBPMCmd::execute() {
    BattleField* field = BattleField::getInstance();
    // The listener runs before the field is changed, so it still sees the old tempo there.
    if (bpmListener()) bpmListener()(getExeTime(), bpm_);
    field->setBaseBpm(bpm_);
    // Beats a second divided by beats a row: 120 bpm with 0.5 base beats gives 4 rows a second.
    const float speed =
        static_cast<float>(static_cast<double>(bpm_) / 60.0 / static_cast<double>(field->getBaseBeats()));
    // Kept apart from the current speed, so a big tile's slowdown can return to it after its last
    // tap.
    field->setOriginalSpeed(speed);
    if (CBattleSettlement* s = field->getSettlement()) s->SetBpm(bpm_);
    // Due at this same time, so it runs within the same update() and rebases the deadlines there.
    CmdManager::getInstance()->push(SpeedCmd::create(getExeTime(), speed));
}

AddBGTaskCmd* AddBGTaskCmd::create(float time, int animId, BGAnimationType type, float startDis, float length) {
    AddBGTaskCmd* cmd = autoreleased(new AddBGTaskCmd(), time);
    cmd->animId_ = animId;
    cmd->type_ = type;
    cmd->startDis_ = startDis;
    cmd->length_ = length;
    return cmd;
}

// With three builders, indexes 0 and 1 start the animation and index 2 does not; the slot is
// cleared in either case.
void AddBGTaskCmd::execute() {
    if (isDrop()) return;
    BattleField* field = BattleField::getInstance();
    // Background changes belong to the first pass only, and not to its last section.
    if (field->getBuilderIndex() < static_cast<int>(field->getBuilders().size()) - 1)
        field->pushTask(BackgroundTaskNode::create(type_, animId_));
    // Leave the slot, so a later speed change does not schedule this task again.
    CmdManager* q = CmdManager::getInstance();
    // Clearing the slot marks this command dropped and releases the slot's reference; the queue
    // still holds its own until execute() returns. Comparing with `this` keeps a newer command in
    // the slot untouched.
    if (q->getLoopDropCmd() == this)
        q->SetDropCmd(CMD_LOOP, nullptr);
    else if (q->getTransDropCmd() == this)
        q->SetDropCmd(CMD_TRANS, nullptr);
}

LongDeadCmd* LongDeadCmd::create(float time, float startDis, RowNode* row) {
    LongDeadCmd* cmd = autoreleased(new LongDeadCmd(), time);
    cmd->startDis_ = startDis;
    cmd->setRowNode(row);
    return cmd;
}

// A press in time clears the slot, which drops this command; the touched test also covers a row
// played without that. The command holds its own reference to the row, so it can be examined here
// even after leaving the table.
void LongDeadCmd::execute() {
    if (isDrop()) return;
    RowNode* row = getRowNode();
    if (!row || row->getIsTouched()) return;
    BattleField* field = BattleField::getInstance();
    field->setIsDead(true);
    field->setDeadLattice(0);
    field->setDeadRow(row);
    CBlockCell cell;
    cell.kind = row->getType();
    cell.fail = true;
    cell.text = "miss";
    book(cell);
}
