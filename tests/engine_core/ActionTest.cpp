// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Fixture.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Scene.h"

namespace {

using namespace eng;

// Runs actions on one node and steps the director frame by frame to check when they end and what
// state they leave. SetUp puts the node into a running scene before a test starts its first
// action. A frame lasts 1/60 s unless a test passes another length, so an action of 0.1 s takes
// six frames. Actions change the shared node, so a test that runs several in a row has to mind the
// state left by the one before.
class ActionTest : public enginetest::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    // The first frame (from 1) on which the action is no longer running, within `limit` frames.
    int framesUntilDone(Action* action, int limit = 400) {
        // The count covers every action on the node, so nothing else may be running when this is
        // called. A result of -1 means the limit was reached.
        node->runAction(action);
        for (int frame = 1; frame <= limit; ++frame) {
            frames(1);
            if (node->getNumberOfRunningActions() == 0) return frame;
        }
        return -1;
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionTest, CompositionsEndOnTheExactFrameInTheirEndState) {
    struct Case {
        const char* name;
        // A factory and not a finished action: the action is created right before its own case
        // runs, not while the table is built and earlier cases use up frames.
        std::function<Action*()> make;
        int doneFrame;
        Vec2 position;
        float scale;
    };
    const Case cases[] = {
        {"MoveBy 0.5 s: frame 30", [] { return MoveBy::create(0.5f, {100, 0}); }, 30, {100, 0}, 1.f},
        {"MoveTo 0.1 s", [] { return MoveTo::create(0.1f, {-5, 7}); }, 6, {-5, 7}, 1.f},
        {"Sequence of 0.05 + 0.05 + 0.1", [] {
             return Sequence::create({MoveBy::create(0.05f, {10, 0}), MoveBy::create(0.05f, {0, 10}),
                                      MoveBy::create(0.1f, {1, 1})});
         }, 12, {11, 11}, 1.f},
        {"Sequence carries overshoot: 0.02 + 0.02 at 1/60 s ends on frame 3", [] {
             // 0.02 s is 1.2 frames, so two of them need 2.4 and end on frame 3. If the overshoot
             // were dropped, each move would take two full frames and the end would be frame 4.
             return Sequence::create({MoveBy::create(0.02f, {3, 0}), MoveBy::create(0.02f, {0, 3})});
         }, 3, {3, 3}, 1.f},
        {"Spawn: the longest child decides", [] {
             return Spawn::create({MoveBy::create(0.1f, {6, 0}), ScaleTo::create(0.25f, 2.f)});
         }, 15, {6, 0}, 2.f},
        {"Repeat 3 x 0.1 s", [] { return Repeat::create(MoveBy::create(0.1f, {1, 0}), 3); }, 18, {3, 0}, 1.f},
        {"Repeat of a sequence with a scale", [] {
             return Repeat::create(Sequence::create({ScaleBy::create(0.05f, 2.f), DelayTime::create(0.05f)}), 2);
         }, 12, {0, 0}, 4.f},
        {"a delay then an instant ends with the delay", [] {
             return Sequence::create({DelayTime::create(1.25f), Hide::create()});
         }, 75, {0, 0}, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one node, and relative actions start from whatever it holds, so
        // position, scale and visibility are reset each time.
        node->setPosition(0, 0);
        node->setScale(1.f);
        node->setVisible(true);
        EXPECT_EQ(framesUntilDone(c.make()), c.doneFrame) << c.name;
        EXPECT_TRUE(node->getPosition().fuzzyEquals(c.position))
            << c.name << ": at " << node->getPosition().x << "," << node->getPosition().y;
        EXPECT_FLOAT_EQ(node->getScale(), c.scale) << c.name;
    }
}

TEST_F(ActionTest, IntermediateStatesFollowTheFrameClock) {
    node->runAction(MoveBy::create(0.1f, {60, 0}));
    frames(3);
    EXPECT_NEAR(node->getPositionX(), 30.f, 1e-3) << "half way after half the time";
    node->setOpacity(255);
    node->runAction(FadeOut::create(0.1f));
    frames(3);
    // Half way the opacity is 255 * 0.5 = 127.5, which rounds up to 128; cutting off the fraction
    // would give 127.
    EXPECT_EQ(node->getOpacity(), 128) << "fade rounds to the nearest step";
    frames(3);
    EXPECT_EQ(node->getOpacity(), 0);
    node->runAction(TintTo::create(0.1f, 0, 100, 255));
    frames(6);
    EXPECT_EQ(node->getColor(), Color3B(0, 100, 255));
}

TEST_F(ActionTest, InstantsInASequenceRunOnceWhenTheirPlaceIsPassed) {
    std::string log;
    node->runAction(Sequence::create({CallFunc::create([&] { log += "a"; }), DelayTime::create(0.05f),
                                      CallFunc::create([&] { log += "b"; }), CallFunc::create([&] { log += "c"; })}));
    frames(1);
    EXPECT_EQ(log, "a") << "a leading call runs on the first frame";
    frames(1);
    EXPECT_EQ(log, "a");
    frames(1);
    EXPECT_EQ(log, "abc") << "both trailing calls on the frame the delay ends";
    frames(5);
    EXPECT_EQ(log, "abc") << "and never again";
    // A long frame passes several places at once.
    log.clear();
    node->runAction(Sequence::create({DelayTime::create(0.01f), CallFunc::create([&] { log += "x"; }),
                                      DelayTime::create(0.01f), CallFunc::create([&] { log += "y"; })}));
    frames(1, 0.5f);
    EXPECT_EQ(log, "xy");
}

TEST_F(ActionTest, RepeatForeverCarriesOvershootAcrossRounds) {
    int rounds = 0;
    // A round is 1.5 frames, so 60 frames hold 40 rounds. Starting each round afresh on a frame
    // boundary would stretch it to two frames and give 30.
    node->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.025f), CallFunc::create([&] { ++rounds; })})));
    frames(60);   // 1 s of 0.025 s rounds
    EXPECT_EQ(rounds, 40) << "no time is lost between rounds";
    node->stopAllActions();
    frames(10);
    EXPECT_EQ(rounds, 40) << "stopped";
}

TEST_F(ActionTest, ReverseUndoesRelativeActions) {
    node->setPosition(10, 10);
    MoveBy* move = MoveBy::create(0.1f, {30, -20});
    node->runAction(Sequence::create({move, move->reverse()}));
    frames(12);
    EXPECT_TRUE(node->getPosition().fuzzyEquals({10, 10})) << "MoveBy then its reverse";
    BezierBy* curve = BezierBy::create(0.1f, {{0, 50}, {50, 50}, {50, 0}});
    node->runAction(Sequence::create({curve, curve->reverse()}));
    // At half time a cubic Bezier weighs its two control points 3/8 each and its end point 1/8: x
    // = 18.75 + 6.25 = 25 and y = 18.75 + 18.75 = 37.5, added to the start (10, 10).
    frames(3);
    EXPECT_TRUE(node->getPosition().fuzzyEquals({35, 47.5f})) << "Bezier half way: the top of the arc";
    frames(3);
    EXPECT_TRUE(node->getPosition().fuzzyEquals({60, 10})) << "Bezier end point";
    frames(6);
    EXPECT_TRUE(node->getPosition().fuzzyEquals({10, 10})) << "Bezier walked back";
    EXPECT_EQ(MoveTo::create(1.f, {0, 0})->reverse(), nullptr) << "absolute moves have no reverse";
    EXPECT_EQ(Sequence::create({MoveBy::create(1.f, {1, 1}), MoveTo::create(1.f, {0, 0})})->reverse(), nullptr)
        << "a sequence with an irreversible child has none";
}

TEST_F(ActionTest, BlinkTogglesAndRestoresVisibility) {
    node->runAction(Blink::create(0.2f, 2));   // periods of 0.1 s: hidden first half, shown second
    // A period is six frames: frame 1 is in its hidden half, frame 5 in its shown half, frame 7 in
    // the hidden half of the second period, and frame 12 is the end.
    frames(1);
    EXPECT_FALSE(node->isVisible()) << "hidden at the start of a period";
    frames(4);
    EXPECT_TRUE(node->isVisible()) << "shown in the second half of the first period";
    frames(2);
    EXPECT_FALSE(node->isVisible()) << "second period";
    frames(5);
    EXPECT_TRUE(node->isVisible()) << "the original visibility at the end";
    node->runAction(Blink::create(1.f, 3));
    // With periods of 20 frames the node is still in its first hidden half here, so it is the stop
    // that makes it visible again.
    frames(1);
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible()) << "stopping a blink restores visibility";
}

TEST_F(ActionTest, StopByTagAndActionsRunFromCallbacks) {
    Action* a = MoveBy::create(1.f, {1, 0});
    a->setTag(7);
    node->runAction(a);
    node->runAction(ScaleTo::create(1.f, 3.f));
    EXPECT_EQ(node->getActionByTag(7), a);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();

    // Run from a timer (before the action step of the same frame): starts at its initial
    // state and counts from the next frame, so it ends exactly 0.1 s after being run.
    node->setPosition(0, 0);
    int runFrame = -1;
    node->scheduleOnce([&](float) {
        // The frame counter has not yet counted the frame in which the timer fires, hence the
        // extra 1; the count read below is taken after its frame is complete.
        runFrame = static_cast<int>(director()->getTotalFrames()) + 1;   // the frame in progress
        node->runAction(MoveBy::create(0.1f, {6, 0}));
    }, "later", 0.05f);
    int doneFrame = -1;
    for (int i = 0; i < 20 && doneFrame < 0; ++i) {
        frames(1);
        // Before the timer fires the node has no actions either, so runFrame keeps that idle time
        // from being taken for the end.
        if (runFrame >= 0 && node->getNumberOfRunningActions() == 0) doneFrame = static_cast<int>(director()->getTotalFrames());
    }
    EXPECT_EQ(doneFrame - runFrame, 6) << "six frames after the timer's frame";
    EXPECT_TRUE(node->getPosition().fuzzyEquals({6, 0}));
}

}  // namespace
