// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The scroll step, speed and tempo changes, and background tasks.
#include "BattleRig.h"
#include "Game/Core/command/MotionCmds.h"
#include "Game/Core/model/DisplayTaskNode.h"

using namespace battletest;

namespace {

const char* kSingles = "c1[L];d1[L];e1[L];f1[L];g1[L];a1[L];b1[L];c2[L];d2[L];e2[L]";

float nextStep() { return CmdManager::getInstance()->getDropCmd(CMD_AUTO_MOVE)->getExeTime(); }

using Motion = BattleTest;

}  // namespace

TEST_F(Motion, StepFallsWhenTheLowestRowHasCrossedTheLine) {
    start(Song().add(kSingles, "", 120, 0.5f));   // 4 rows a second
    begin(1.0f);
    EXPECT_EQ(nextStep(), 1.25f);
    RowNode* first = row(1);
    advance(1.25f);
    EXPECT_EQ(row(0), first);
    EXPECT_EQ(table()->getSize(), 10);
    EXPECT_EQ(table()->getMoveDis(), 0.0f);
    EXPECT_EQ(field()->getLastTileTime(), 1.25f);
    EXPECT_EQ(field()->getMovedDistance(), 1.0f);
    EXPECT_EQ(nextStep(), 1.5f);
}

TEST_F(Motion, LateStepCarriesTheOvershoot) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin(0.0f);
    advance(0.0f);
    AutoMoveCmd* late = AutoMoveCmd::create(0.30f);   // 0.05 s after the exact crossing
    q()->SetDropCmd(CMD_AUTO_MOVE, late);
    q()->push(late);
    advance(0.30f);
    EXPECT_NEAR(table()->getMoveDis(), 0.2f, 1e-6);
    EXPECT_NEAR(field()->getLastTileTime(), 0.25f, 1e-6);
    EXPECT_NEAR(nextStep(), 0.5f, 1e-6);   // 0.05 s earlier than a full row after the late step
}

TEST_F(Motion, MissedRowEndsTheBattleWithItsPositionCode) {
    start(Song().add(kSingles, "", 120, 0.5f).add(kSingles, "", 120, 0.5f));
    begin(0.0f);
    advance(0.5f);   // the start row and the first playable row have left
    EXPECT_FALSE(field()->getIsDead());
    RowNode* missed = row(0);
    advance(0.75f);
    EXPECT_TRUE(field()->getIsDead());
    EXPECT_EQ(field()->getDeadRow(), missed);
    EXPECT_EQ(field()->getDeadLattice(), 0);
    EXPECT_EQ(settlement_.GetLastKind(), ROW_SINGLE);
    EXPECT_EQ(settlement_.GetPositionCode(), 101001);
    EXPECT_EQ(q()->getSize(), 0);   // no further step
}

TEST_F(Motion, SpeedChangeReschedulesEveryPendingDeadline) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin(0.0f);
    advance(0.0f);
    LongDeadCmd* dead = LongDeadCmd::create(0.375f, 0.0f, row(2));
    q()->SetDropCmd(CMD_LONG, dead);
    q()->push(dead);
    AddBGTaskCmd* bridge = AddBGTaskCmd::create(1.0f, 2, BG_ANIM_BRIDGE, 0.0f, 4.0f);
    q()->SetDropCmd(CMD_TRANS, bridge);
    q()->push(bridge);
    AddBGTaskCmd* loop = AddBGTaskCmd::create(0.5f, 3, BG_ANIM_LOOP, 0.0f, 2.0f);
    q()->SetDropCmd(CMD_LOOP, loop);
    q()->push(loop);

    q()->push(SpeedCmd::create(0.125f, 2.0f));   // half speed, half way through the row
    advance(0.125f);
    EXPECT_EQ(field()->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(nextStep(), 0.375f);   // the remaining half row at 2 rows a second
    EXPECT_FLOAT_EQ(q()->getLongDropCmd()->getExeTime(), 0.125f + 1.0f / 2);
    EXPECT_FLOAT_EQ(q()->getTransDropCmd()->getExeTime(), 0.125f + 3.5f / 2);
    EXPECT_FLOAT_EQ(q()->getLoopDropCmd()->getExeTime(), 0.125f + 1.5f / 2);
    EXPECT_EQ(static_cast<LongDeadCmd*>(q()->getLongDropCmd())->getRowNode(), row(2));
    EXPECT_TRUE(dead->isDrop());
}

TEST_F(Motion, TempoChangeSetsSpeedFromBpmAndBaseBeats) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin(0.0f);
    q()->push(ChangeBPMCmd::create(0.1f, 150));
    advance(0.1f);
    EXPECT_EQ(field()->getBaseBpm(), 150);
    EXPECT_FLOAT_EQ(field()->getOriginalSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(field()->getSpeed(), 5.0f);
    EXPECT_EQ(hud_.huds.back().bpm, 150);
}

TEST_F(Motion, BackgroundTasksOnlyDuringTheFirstPassBeforeItsLastSection) {
    start(Song().add(kSingles, "", 120, 0.5f).add(kSingles, "", 120, 0.5f).add(kSingles, "", 120, 0.5f));
    struct Case {
        int builderIndex;
        int tasks;
    };
    int index = 0;
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
        while (index < c.builderIndex) {
            field()->addBuilderIndex();
            ++index;
        }
        while (field()->getTaskSize() > 0) field()->popLastTask();
        AddBGTaskCmd* task = AddBGTaskCmd::create(1.0f, 5, BG_ANIM_LOOP, 0.0f, 1.0f);
        q()->SetDropCmd(CMD_LOOP, task);
        q()->push(task);
        q()->update(1.0f);
        EXPECT_EQ(field()->getTaskSize(), c.tasks) << c.builderIndex;
        EXPECT_EQ(q()->getLoopDropCmd(), nullptr);
    }
}

TEST_F(Motion, ScrollSchedulesTheNextSectionsLoop) {
    // Ten one-row blocks: when block 9 is generated on top, the next section's loop is due
    // once every row below it has scrolled past the screen.
    start(Song().add(kSingles, "", 120, 0.5f, 1, 0).add(kSingles, "", 120, 0.5f, 7, 0));
    begin(0.0f);
    float t = 0.0f;
    while (table()->getLastChild()->getMusicIndex() != 9) {
        t += 0.25f;
        tapNext(t - 0.25f);
        advance(t);
    }
    auto* loop = static_cast<AddBGTaskCmd*>(q()->getLoopDropCmd());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getAnimID(), 7);
    EXPECT_FLOAT_EQ(loop->getLength(), 10.0f - 4.0f);
    EXPECT_FLOAT_EQ(loop->getExeTime(), t + 6.0f / 4);
}

TEST_F(Motion, ScrollSchedulesTheSectionsBridgeWhereItsAnimationFitsTheRest) {
    // Ten 0.25 s blocks and a 0.9 s bridge: it starts at block 6, 0.1 s into it. When block 6 is
    // generated on top, the rows below it (nine) must scroll past the four on screen first.
    field()->setAnimTimeSource([](int, float* s) {
        *s = 0.9f;
        return true;
    });
    start(Song().add(kSingles, "", 120, 0.5f, 1, 11).add(kSingles, "", 120, 0.5f, 2, 12));
    ASSERT_EQ(field()->getAnimIndex(), 6);
    begin(0.0f);
    float t = 0.0f;
    while (table()->getLastChild()->getMusicIndex() != 6) {
        EXPECT_EQ(q()->getTransDropCmd(), nullptr) << "nothing before block 6 is on top";
        t += 0.25f;
        tapNext(t - 0.25f);
        advance(t);
    }
    auto* bridge = static_cast<AddBGTaskCmd*>(q()->getTransDropCmd());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->getAnimID(), 11);
    EXPECT_EQ(bridge->getAnimType(), BG_ANIM_BRIDGE);
    const float u = 9.0f - 4.0f;
    EXPECT_FLOAT_EQ(bridge->getExeTime(), t + u / 4 + 0.1f);
    EXPECT_FLOAT_EQ(bridge->getLength(), 0.1f * 4 + u);
    EXPECT_FLOAT_EQ(bridge->getStartDis(), field()->getMovedDistance());
}
