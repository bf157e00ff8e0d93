// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The demo scene file as the host's --scene preview shows it (root sized to the design area,
// laid out, timeline looping from frame 0, random source seeded with 1): the host's frame 30
// shows timeline frame 31 (the timeline starts before the first frame, so frame 0 already moves
// it on), about half way through its bounce, and gives the committed picture. The host run
// `noteblitz --headless --res assets --scene res/demo/demo.csb --frames 31 --screenshot 30:F.png`
// draws the same frame.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/base/Random.h"
#include "engine/ui/Layout.h"

namespace nbtest {
namespace {

class DemoSceneTest : public RenderFixture {};

TEST_F(DemoSceneTest, TimelineFrame30GivesTheExpectedPicture) {
    setUpSurface(640, 960, 640, 960);
    eng::FileUtil::instance().setResourceRoot(NB_DEFAULT_ASSETS_DIR);
    eng::seedRandom(1);
    eng::Node* root = eng::SceneLoader::createNode("res/demo/demo.csb");
    ASSERT_TRUE(root);
    root->setContentSize(director->getVisibleSize());
    eng::doLayout(root);
    scene->addChild(root);
    eng::Timeline* timeline = eng::SceneLoader::createTimeline("res/demo/demo.csb");
    ASSERT_TRUE(timeline);
    root->runAction(timeline);
    timeline->gotoFrameAndPlay(0, true);
    drawFrames(31);   // frames 0..30, as the host counts them
    EXPECT_EQ(timeline->getCurrentFrame(), 31);
    expectMatchesReference(frame(), "demo", 16);
}

}  // namespace
}  // namespace nbtest
