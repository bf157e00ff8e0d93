// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "engine/base/Ref.h"
#include "engine/scene/Scheduler.h"

namespace {

// Stands in for a node as the owner of timers and updates, which the scheduler looks up by target
// and, for timers, by key. The tests schedule callbacks on the director's scheduler, step whole
// frames, and check how often and in what order they ran. Most callbacks capture locals of the
// test by reference, so they must be unscheduled before another frame runs without those locals.
struct Target : eng::Ref {};

class SchedulerTest : public enginetest::DirectorTest {
protected:
    // Created with new and not autoreleased, so the fixture owns one reference over all frames of
    // the test. TearDown() gives it back.
    void SetUp() override {
        DirectorTest::SetUp();
        target = new Target();
    }
    // Timers go first, because their callbacks may point to locals of a test body that has already
    // ended. The target is released last, when the scheduler no longer uses it.
    void TearDown() override {
        director()->getScheduler()->unscheduleAll();
        DirectorTest::TearDown();
        target->release();
    }
    eng::Scheduler& sched() { return *director()->getScheduler(); }
    // Frame numbers (from 1) on which the timer fired, over `count` frames of `dt`.
    std::vector<int> firingFrames(float interval, unsigned repeat, float delay, float dt, int count) {
        std::vector<int> fired;
        int frame = 0;
        // The callback reads frame by reference, so it records the number of the step being run,
        // and a frame in which it fires twice appears twice. The timer may still be scheduled on
        // return, with references to these locals, so the caller must unschedule it before the
        // next frame.
        sched().schedule([&](float) { fired.push_back(frame); }, target, "t", interval, repeat, delay, false);
        for (frame = 1; frame <= count; ++frame) director()->drawFrame(dt);
        return fired;
    }
    Target* target = nullptr;
};

TEST_F(SchedulerTest, IntervalRepeatAndDelayFireOnTheExactFrames) {
    // Sums of this float step may land just beside 0.1 or 0.05, yet the table expects the exact
    // frame, so the timer must not slip by one through rounding.
    const float f = 1.f / 60.f;
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        float dt;
        int frames;
        std::vector<int> expected;
    };
    // Repeat counts the firings after the first, so 2 means three. For 0.025 s at 1/60 s steps,
    // frame 2 reaches 0.033 and carries 0.008, with which frame 3 reaches 0.025 and fires again.
    // In the catch-up case 0.35 s gives three firings and leaves 0.05, so the next frame has 0.40
    // and gives four.
    const Case cases[] = {
        {"interval 0 fires every frame", 0.f, eng::kRepeatForever, 0.f, f, 4, {1, 2, 3, 4}},
        {"0.1 s at 60 fps: the 6th frame, then every 6", 0.1f, eng::kRepeatForever, 0.f, f, 18, {6, 12, 18}},
        {"repeat 2 fires three times", 0.05f, 2, 0.f, f, 20, {3, 6, 9}},
        {"repeat 0 fires once", 0.05f, 0, 0.f, f, 20, {3}},
        {"delay 0.5 s then every 0.1 s", 0.1f, 1, 0.5f, f, 60, {30, 36}},
        {"delay with interval 0: once after the delay, then every frame", 0.f, 2, 0.1f, f, 10, {6, 7, 8}},
        {"remainder carried: 0.025 s timer at 1/60 s steps", 0.025f, eng::kRepeatForever, 0.f, f, 6, {2, 3, 5, 6}},
        {"catch-up: a long frame fires once per elapsed interval", 0.1f, eng::kRepeatForever, 0.f, 0.35f, 2,
         {1, 1, 1, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firingFrames(c.interval, c.repeat, c.delay, c.dt, c.frames), c.expected) << c.name;
        // All cases use the same target and key, so a timer left over would be replaced and hand
        // its accumulated time to the next case.
        sched().unscheduleAll();
    }
}

// Firing removes the timer at once, but its reference to the target is given back only at the
// drain. The count is therefore compared after the whole frame.
TEST_F(SchedulerTest, FiniteTimersUnscheduleThemselvesAndReleaseTheTarget) {
    target->retain();
    const uint32_t before = target->referenceCount();
    sched().scheduleOnce([](float) {}, target, "once", 0.f);
    EXPECT_EQ(target->referenceCount(), before + 1) << "a scheduled target is retained";
    frames(1);
    EXPECT_FALSE(sched().isScheduled("once", target)) << "a one-shot is gone after firing";
    EXPECT_EQ(target->referenceCount(), before) << "and the target let go at the drain";
    target->release();
}

// Four frames are short of the six that 0.1 s needs, so the old callback has not fired by the time
// it is replaced. Repeat 1 then allows two firings, after which the timer removes itself.
TEST_F(SchedulerTest, SchedulingTheSameKeyAgainReplacesTheTimer) {
    std::string log;
    sched().schedule([&](float) { log += "a"; }, target, "k", 0.1f, eng::kRepeatForever, 0.f, false);
    frames(4);
    // Same key: new callback, new interval, the 4 frames already accumulated are kept.
    sched().schedule([&](float) { log += "b"; }, target, "k", 0.05f, 1, 0.f, false);
    EXPECT_EQ(sched().timerCount(), 1u) << "replaced, not added";
    frames(10);
    EXPECT_EQ(log, "bb") << "the new callback fires, counted with its new repeat";
    EXPECT_FALSE(sched().isScheduled("k", target));
}

// The timer is scheduled first and still runs last, and the two updates with priority 5 keep the
// order in which they were added. The same target holds both an update and a timer without
// conflict.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderBeforeTimers) {
    std::vector<Target*> others{new Target(), new Target(), new Target()};
    std::string order;
    sched().schedule([&](float) { order += "T"; }, target, "timer", 0.f, false);
    sched().scheduleUpdate(others[0], 5, false, [&](float) { order += "5"; });
    sched().scheduleUpdate(others[1], -1, false, [&](float) { order += "m"; });
    sched().scheduleUpdate(others[2], 5, false, [&](float) { order += "6"; });
    sched().scheduleUpdate(target, 0, false, [&](float) { order += "0"; });
    frames(1);
    EXPECT_EQ(order, "m056T") << "lower priority first, equal priorities in scheduling order, timers last";
    // The target already has an update, which is replaced: "6" is gone, and "R" at -5 now runs
    // ahead of "m" at -1.
    sched().scheduleUpdate(others[2], -5, false, [&](float) { order += "R"; });
    order.clear();
    frames(1);
    EXPECT_EQ(order, "Rm05T") << "re-scheduling an update changes its priority and callback";
    sched().unscheduleAll();
    for (Target* t : others) t->release();
}

// Three frames before the pause and three after it make up the 0.1 s, so the timer fires once. If
// the 30 paused frames had counted, it would have fired several times.
TEST_F(SchedulerTest, PausedTargetsNeitherFireNorAccumulate) {
    int fired = 0, updates = 0;
    sched().schedule([&](float) { ++fired; }, target, "t", 0.1f, eng::kRepeatForever, 0.f, false);
    sched().scheduleUpdate(target, 0, false, [&](float) { ++updates; });
    frames(3);
    sched().pauseTarget(target);
    frames(30);
    EXPECT_EQ(fired, 0) << "paused: no firing";
    EXPECT_EQ(updates, 3) << "paused: no per-frame update";
    sched().resumeTarget(target);
    frames(3);
    EXPECT_EQ(fired, 1) << "resumed with the 3 frames accumulated before the pause";
    EXPECT_EQ(updates, 6);
    // Scheduled paused from the start (a node not yet on stage).
    auto* other = new Target();
    int otherFired = 0;
    // The last argument schedules the timer in the paused state, without a call to pauseTarget().
    sched().schedule([&](float) { ++otherFired; }, other, "t", 0.f, true);
    frames(2);
    EXPECT_EQ(otherFired, 0) << "scheduled paused";
    sched().unscheduleAll();
    other->release();
}

// In the first frame a runs, b is removed before its turn, and c adds d, which has to wait: "ac".
// In the second frame c and d run, which makes "accd".
TEST_F(SchedulerTest, UnschedulingDuringACallbackIsSafe) {
    auto* other = new Target();
    std::string log;
    // The first timer removes itself and the second one in the same frame; the third adds a
    // new timer, which must wait for the next frame.
    sched().schedule([&](float) {
        log += "a";
        // The timer is removed while its own callback is running and still has work to do, so the
        // callback must stay alive until it returns.
        sched().unschedule("a", target);
        sched().unscheduleAllForTarget(other);
    }, target, "a", 0.f, false);
    sched().schedule([&](float) { log += "b"; }, other, "b", 0.f, false);
    sched().schedule([&](float) {
        log += "c";
        // Without the check, each run of c would schedule d again and replace the timer it added
        // in the frame before.
        if (!sched().isScheduled("d", target)) sched().schedule([&](float) { log += "d"; }, target, "d", 0.f, false);
    }, target, "c", 0.f, false);
    frames(1);
    EXPECT_EQ(log, "ac") << "removed timers do not fire later in the same frame; new ones wait";
    frames(1);
    EXPECT_EQ(log, "accd");
    // A target whose only owner is the scheduler survives unscheduling itself from inside.
    auto* lonely = new Target();
    // The log is written after the unscheduling, so the callback still uses its captures once its
    // own timer is gone.
    sched().scheduleOnce([&](float) { sched().unscheduleAllForTarget(lonely); log += "!"; }, lonely, "x", 0.f);
    // Leaves the scheduler as the only owner, so the callback gives up the last lasting reference
    // to its target while running for it.
    lonely->release();
    frames(1);
    // The timers c and d also run in this frame, so only the last character is checked.
    EXPECT_EQ(log.back(), '!');
    sched().unscheduleAll();
    other->release();
}

}  // namespace
