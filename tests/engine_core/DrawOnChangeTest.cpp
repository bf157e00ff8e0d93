// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Fixture.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Actions.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace {

using namespace eng;

// A window draws only the frames that may differ from the last one drawn, and tells the host
// when nothing will move without input.
class DrawOnChangeTest : public enginetest::DirectorTest {
protected:
    // Rebuilds everything from the base reset, because the table test also calls this by hand
    // before each of its cases. It ends with a standing screen, which every test here takes as its
    // starting point.
    void SetUp() override {
        DirectorTest::SetUp();
        director()->setDrawOnChange(true);
        scene_ = Scene::create();
        node_ = Node::create();
        scene_->addChild(node_);
        director()->runWithScene(scene_);
        frames(2);   // the first frame is drawn whatever happens; then the screen stands
    }
    // Steps one frame and says whether it was drawn.
    bool step() {
        director()->drawFrame(1.f / 60.f);
        return director()->lastFrameDrawn();
    }
    // Borrowed pointers: no reference is taken here, so they hold only while the scene stays with
    // the director. The scene-change case replaces that scene, and SetUp() sets both again before
    // the next use.
    Scene* scene_ = nullptr;
    Node* node_ = nullptr;
};

TEST_F(DrawOnChangeTest, AStandingScreenIsNotDrawnAndAsksForNoFrames) {
    EXPECT_FALSE(step());
    EXPECT_FALSE(director()->needsNextFrame());
    // Nothing but the setting changes between the two halves, so the setting alone accounts for
    // the different answers.
    director()->setDrawOnChange(false);
    EXPECT_TRUE(step()) << "with draw-on-change off every frame is drawn";
    EXPECT_TRUE(director()->needsNextFrame());
}

// Every cause starts from its own standing screen. Some of them, such as the per-frame update, go
// on for good and would make the later cases pass by themselves.
TEST_F(DrawOnChangeTest, WhatCanChangeTheScreenDrawsAFrame) {
    struct Case {
        const char* name;
        // Gets the node and director as arguments, since the fixture makes a new node for each
        // case after this table is built.
        std::function<void(Node* node, Director* d)> cause;
        bool keepsFramesComing;   // needsNextFrame right after the cause, before its frame
    };
    const Case cases[] = {
        {"a running action", [](Node* node, Director*) { node->runAction(MoveBy::create(1.f, {10, 0})); }, true},
        {"a per-frame update", [](Node* node, Director*) { node->scheduleUpdate(); }, true},
        {"a timer", [](Node* node, Director*) { node->scheduleOnce([](float) {}, "once", 0.f); }, true},
        {"a key", [](Node*, Director* d) { d->getEventDispatcher()->queueKey(kKeyBack, false); }, true},
        {"a task posted by a worker", [](Node*, Director*) { MainThread::post([] {}); }, true},
        {"a resize", [](Node*, Director* d) { d->setFrameSize(500, 700); }, true},
        {"an expose (a redraw asked for)", [](Node*, Director* d) { d->requestRedraw(); }, true},
        {"a scene change", [](Node*, Director* d) { d->replaceScene(Scene::create()); }, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // Fatal on purpose: if the screen is not standing here, the checks after the cause prove
        // nothing about it.
        ASSERT_FALSE(step()) << c.name << ": standing before";
        c.cause(node_, director());
        // Must be asked before step(), because the frame uses up one-shot causes such as the key
        // or the posted task.
        EXPECT_EQ(director()->needsNextFrame(), c.keepsFramesComing) << c.name;
        EXPECT_TRUE(step()) << c.name << ": its frame is drawn";
        TearDown();
    }
}

TEST_F(DrawOnChangeTest, AnimationKeepsFramesComingUntilItEnds) {
    node_->runAction(MoveBy::create(0.1f, {10, 0}));
    int drawn = 0;
    // At 1/60 s a 0.1 s move takes six frames. The bounds of 6 and 8 leave room for two more at
    // the edges, and 20 steps run well past the end, so a move that kept drawing would be caught.
    for (int i = 0; i < 20; ++i) drawn += step() ? 1 : 0;
    EXPECT_GE(drawn, 6) << "every frame of a 0.1 s move is drawn";
    EXPECT_LE(drawn, 8) << "and none after it";
    EXPECT_FALSE(director()->needsNextFrame());
    EXPECT_FALSE(step());
}

TEST_F(DrawOnChangeTest, QuietPausedAndRestingWorkDrawsNothing) {
    // A bookkeeping update, marked quiet.
    Scheduler* scheduler = director()->getScheduler();
    int ran = 0;
    scheduler->scheduleUpdate(node_, 0, false, [&ran](float) { ++ran; });
    // Quiet is set for the target after its update is scheduled. It changes only whether the
    // update asks for frames, not whether it runs.
    scheduler->setQuiet(node_, true);
    EXPECT_FALSE(director()->needsNextFrame()) << "a quiet update";
    EXPECT_FALSE(step());
    EXPECT_FALSE(step());
    EXPECT_GE(ran, 1) << "a quiet update still runs in the frames that are stepped";
    // Taken out so that the second half depends on the paused node's work alone.
    scheduler->unscheduleUpdate(node_);

    // Work of a paused node (a battle under the pause overlay).
    Node* paused = Node::create();
    scene_->addChild(paused);
    paused->scheduleUpdate();
    paused->runAction(RepeatForever::create(MoveBy::create(1.f, {1, 0})));
    paused->pause();
    // The result is ignored, since adding the node may itself cause a draw. The checks that follow
    // are then about the paused work only.
    step();
    EXPECT_FALSE(director()->needsNextFrame()) << "a paused node's update and action";
    EXPECT_FALSE(step());
    // Nothing is scheduled anew here: the update and the endless action held since pause() must
    // count again by themselves.
    paused->resume();
    EXPECT_TRUE(director()->needsNextFrame()) << "resumed, it moves again";
    EXPECT_TRUE(step());
}

}  // namespace
