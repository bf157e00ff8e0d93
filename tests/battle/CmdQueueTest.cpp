// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The timed command queue: order, ties, drop slots and reset.
#include <string>
#include <vector>

#include "BattleRig.h"

using namespace battletest;

namespace {

// Names of the probes that took effect, in execution order. Tests push probes with chosen times,
// move the queue's clock with update() and compare this list with the order they expect. It is
// global so that execute() can reach it, so SetUp() must clear it between tests.
std::vector<std::string> gLog;

class Probe : public BaseTimeCmd {
public:
    static Probe* create(float t, std::string name) {
        auto* p = new Probe();
        p->setExeTime(t);
        p->name_ = std::move(name);
        // The autorelease pool takes over the creation reference, so the raw pointer stays usable
        // until the pool is drained.
        p->autorelease();
        return p;
    }
    void execute() override {
        // The probe tests the drop flag itself, so a superseded or cancelled command logs nothing
        // even if the queue still calls it.
        if (!isDrop()) gLog.push_back(name_);
    }

private:
    std::string name_;
};

class CmdQueue : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        gLog.clear();
        q()->reset();
    }
};

}  // namespace

TEST_F(CmdQueue, RunsDueCommandsInTimeOrder) {
    q()->push(Probe::create(3.0f, "3"));
    q()->push(Probe::create(1.0f, "1"));
    q()->push(Probe::create(2.0f, "2"));
    q()->update(0.5f);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(q()->getCurTime(), 0.5f);
    q()->update(2.5f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(q()->getSize(), 1);
    EXPECT_EQ(q()->top()->getExeTime(), 3.0f);
}

TEST_F(CmdQueue, EqualTimesLeaveInHeapOrder) {
    // Equal times never swap: after the root leaves, the last element takes its place.
    for (const char* n : {"a", "b", "c", "d"}) q()->push(Probe::create(1.0f, n));
    // One update pops all four: [a,b,c,d] yields a, d moves to the root of [d,b,c], then c to the
    // root of [c,b], and b is left.
    q()->update(1.0f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "d", "c", "b"}));
}

TEST_F(CmdQueue, HeapKeepsOrderWhileGrowingPastItsCapacity) {
    BinaryHeap heap(4, ORD_LESS);
    std::vector<eng::RefPtr<Probe>> keep;
    for (int i = 0; i < 300; ++i) {
        // 37 and 300 share no factor, so each time from 0 to 299 occurs exactly once, out of
        // order; the last pop must therefore give 299.
        keep.emplace_back(Probe::create(static_cast<float>((i * 37) % 300), ""));
        heap.push(keep.back().get());
    }
    float last = -1.0f;
    while (BaseTimeCmd* c = heap.pop()) {
        EXPECT_GE(c->getExeTime(), last);
        last = c->getExeTime();
    }
    EXPECT_EQ(last, 299.0f);
}

TEST_F(CmdQueue, DropSlotSupersedesAndCancels) {
    Probe* first = Probe::create(1.0f, "first");
    q()->SetDropCmd(CMD_AUTO_MOVE, first);
    q()->push(first);
    Probe* second = Probe::create(1.0f, "second");   // same time: still replaces
    q()->SetDropCmd(CMD_AUTO_MOVE, second);
    q()->push(second);
    EXPECT_EQ(q()->getDropCmd(CMD_AUTO_MOVE), second);

    Probe* deadline = Probe::create(1.0f, "deadline");
    q()->SetDropCmd(CMD_LONG, deadline);
    q()->push(deadline);
    q()->SetDropCmd(CMD_LONG, nullptr);
    EXPECT_EQ(q()->getLongDropCmd(), nullptr);

    q()->update(1.0f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"second"}));
}

TEST_F(CmdQueue, ResetEmptiesQueueSlotsAndClock) {
    for (CmdType t : {CMD_AUTO_MOVE, CMD_LONG, CMD_TRANS, CMD_LOOP}) {
        Probe* p = Probe::create(5.0f, "x");
        q()->SetDropCmd(t, p);
        q()->push(p);
    }
    q()->update(1.0f);
    q()->reset();
    EXPECT_EQ(q()->getSize(), 0);
    EXPECT_EQ(q()->getCurTime(), 0.0f);
    for (CmdType t : {CMD_AUTO_MOVE, CMD_LONG, CMD_TRANS, CMD_LOOP}) EXPECT_EQ(q()->getDropCmd(t), nullptr);
    // Passes 5.0, when the probes were due: the empty log shows that reset() removed the commands
    // as well as clearing their slots.
    q()->update(10.0f);
    EXPECT_TRUE(gLog.empty());
}
