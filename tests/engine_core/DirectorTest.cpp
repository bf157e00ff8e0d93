// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/scene/Scene.h"

namespace {

using namespace eng;

// Checks the director through its public calls, with bare scenes and no other nodes. The tests
// cover how the design area is fitted and centred in a window, when a scene change or an end
// request takes effect, and which loop settings are kept. The scene test leans on order: a request
// is made, the old state is checked, and the next drawFrame carries it out.
class DirectorGeometryTest : public enginetest::DirectorTest {};

TEST_F(DirectorGeometryTest, ShowAllKeepsTheWholeDesignAreaVisible) {
    struct Case {
        const char* name;
        Size design, frame;
        float scale;
        Rect viewport;
    };
    // The scale is the smaller of the two frame-to-design ratios, and the spare space is halved:
    // 1000 x 960 over 640 x 960 gives min(1.5625, 1) = 1 and a left bar of (1000 - 640) / 2 = 180.
    const Case cases[] = {
        {"same aspect", {640, 960}, {1280, 1920}, 2.f, {0, 0, 1280, 1920}},
        {"wider window: bars left and right", {640, 960}, {1000, 960}, 1.f, {180, 0, 640, 960}},
        {"taller window: bars top and bottom", {640, 1136}, {640, 1300}, 1.f, {0, 82, 640, 1136}},
        {"smaller window scales down", {640, 960}, {320, 600}, 0.5f, {0, 60, 320, 480}},
    };
    for (const Case& c : cases) {
        director()->setDesignResolutionSize(c.design.width, c.design.height);
        director()->setFrameSize(c.frame.width, c.frame.height);
        EXPECT_FLOAT_EQ(director()->getContentScale(), c.scale) << c.name;
        EXPECT_EQ(director()->getViewportInPixels(), c.viewport) << c.name;
        EXPECT_EQ(director()->getVisibleSize(), c.design) << c.name << ": the whole design area is visible";
        EXPECT_EQ(director()->getVisibleOrigin(), Vec2(0, 0)) << c.name;
    }
    // A click at the bottom-left corner of the letter-boxed area is the design origin.
    director()->setDesignResolutionSize(640, 960);
    director()->setFrameSize(1000, 960);
    // Window y grows downwards and design y upwards, so the window's bottom edge at 960 maps to 0
    // and its top edge at 0 maps to 960.
    EXPECT_TRUE(director()->convertWindowToDesign({180, 960}).fuzzyEquals({0, 0}));
    EXPECT_TRUE(director()->convertWindowToDesign({820, 0}).fuzzyEquals({640, 960}));
}

TEST_F(DirectorGeometryTest, ReplaceSceneTakesEffectNextFrameAndEndReleasesTheScene) {
    // Counting from here makes the later checks independent of nodes that already exist.
    const int before = Node::liveCount();
    Scene* first = Scene::create();
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), first) << "runWithScene is immediate";
    Scene* second = Scene::create();
    director()->replaceScene(second);
    EXPECT_EQ(director()->getRunningScene(), first) << "replacement waits for the frame";
    EXPECT_TRUE(first->isRunning());
    director()->drawFrame(1.f / 60.f);
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_EQ(Node::liveCount(), before + 1) << "the old scene was released";
    director()->end();
    EXPECT_FALSE(director()->isEnded());
    director()->drawFrame(1.f / 60.f);
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(Node::liveCount(), before) << "ending releases the running scene";
}

TEST_F(DirectorGeometryTest, LoopSettings) {
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60.0) << "default frame interval";
    director()->setAnimationInterval(1.0 / 30.0);
    // Zero comes after a valid 1/30, so the check can tell a refused value from a reset to the
    // default.
    director()->setAnimationInterval(0.0);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 30.0) << "a non-positive interval is refused";
    director()->stopAnimation();
    EXPECT_FALSE(director()->isAnimating());
    director()->startAnimation();
    EXPECT_TRUE(director()->isAnimating());
}

}  // namespace
