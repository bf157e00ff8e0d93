// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Scene files: the parser's verdicts, the loader's tree, the layout pass and timelines.
#include <gtest/gtest.h>

#include <cstring>

#include "RenderFixture.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneFile.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Timeline.h"
#include "engine/ui/Widget.h"

namespace nbtest {
namespace {

using eng::findNodeByName;

// One row of the table: a label for failure messages, the file's text, and a piece of the expected
// error.
struct ParseCase {
    const char* what;
    const char* text;
    const char* errorPart;   // nullptr: must parse
};

TEST(SceneFileParse, AcceptsOurFormatAndNamesEveryFault) {
    // Most rows break one rule in an otherwise small file, so the error can only come from that
    // rule. Examples are an animation ending at 11 in a timeline of 10 frames, and a percent
    // string without its sign. The unknown type row also pins that the message gives the node's
    // path, here /x.
    const ParseCase cases[] = {
        {"minimal", R"({"version":1,"root":{}})", nullptr},
        {"not JSON", R"({"version":1,)", "line 1"},
        {"error on its line", "{\n\"version\":1,\n\"root\":{\"name\":}}", "line 3"},
        {"not an object", "[1]", "not a JSON object"},
        {"wrong version", R"({"version":2,"root":{}})", "\"version\" must be 1"},
        {"no root", R"({"version":1})", "no \"root\""},
        {"unknown type", R"({"version":1,"root":{"children":[{"name":"x","type":"widgetX"}]}})", "/x: unknown node type"},
        {"bad percent", R"({"version":1,"root":{"position":["50",1]}})", "\"position\""},
        {"opacity range", R"({"version":1,"root":{"opacity":300}})", "\"opacity\""},
        {"scene without file", R"({"version":1,"root":{"type":"scene"}})", "needs a \"file\""},
        {"duplicate key frame",
         R"({"version":1,"root":{},"timeline":{"tracks":[{"property":"opacity","frames":[{"frame":1,"value":1},{"frame":1,"value":2}]}]}})",
         "two key frames on frame 1"},
        {"unknown property",
         R"({"version":1,"root":{},"timeline":{"tracks":[{"property":"skew","frames":[{"frame":0,"value":1}]}]}})",
         "unknown property \"skew\""},
        {"range past the end",
         R"({"version":1,"root":{},"timeline":{"duration":10,"animations":[{"name":"a","start":0,"end":11}]}})",
         "animation \"a\""},
        {"visible takes a bool",
         R"({"version":1,"root":{},"timeline":{"tracks":[{"property":"visible","frames":[{"frame":0,"value":1}]}]}})",
         "true or false"},
    };
    for (const ParseCase& c : cases) {
        eng::SceneDesc desc;
        std::string error;
        const bool ok = eng::parseSceneFile(c.text, std::strlen(c.text), desc, error);
        if (!c.errorPart) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.what;
            // Only a part of the message is compared, so the wording around it may change without
            // touching the table.
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": got \"" << error << "\"";
        }
    }
}

// The text is balanced JSON, with 200 openings matched by 200 closings, so the refusal must come
// from the depth limit and not from a syntax error.
TEST(SceneFileParse, DeepNestingIsRefusedNotRecursedInto) {
    std::string text = R"({"version":1,"root":)";
    for (int i = 0; i < 200; ++i) text += R"({"children":[)";
    text += "{}";
    for (int i = 0; i < 200; ++i) text += "]}";
    text += "}";
    eng::SceneDesc desc;
    std::string error;
    EXPECT_FALSE(eng::parseSceneFile(text.data(), text.size(), desc, error));
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
}

// Nesting below the node tree (any value, valid or cut short) must not recurse in the parser.
TEST(SceneFileParse, JsonNestedThousandsDeepIsAnErrorNotACrash) {
    const std::string deep(300000, '[');
    // The first text is cut short under a key the format knows. The second is closed properly, so
    // it is well-formed JSON and must still be refused. The third nests braces under a key called
    // x.
    const std::string cases[] = {
        R"({"version":1,"root":{"name":)" + deep,
        R"({"version":1,"root":{"name":)" + deep + std::string(300000, ']') + "}}",
        R"({"version":1,"root":{"x":)" + std::string(100000, '{') + "}",
    };
    for (const std::string& text : cases) {
        eng::SceneDesc desc;
        std::string error;
        EXPECT_FALSE(eng::parseSceneFile(text.data(), text.size(), desc, error));
        // Which error comes back is left open; there only has to be one.
        EXPECT_FALSE(error.empty());
    }
}

class SceneLoaderTest : public RenderFixture {};

TEST_F(SceneLoaderTest, BuildsTheTypedTreeWithItsProperties) {
    eng::Node* root = eng::SceneLoader::createNode("panel.csb");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), eng::Size(200, 100));

    // The cast gives null both for a missing node and for one of another type, so the single check
    // after it covers both. The same pattern serves the other typed nodes below.
    auto* icon = dynamic_cast<eng::Sprite*>(findNodeByName(root, "icon"));
    ASSERT_TRUE(icon) << "a sprite from a sheet frame";
    EXPECT_EQ(icon->getTag(), 7);
    EXPECT_EQ(icon->getContentSize(), eng::Size(8, 8));
    auto* box = dynamic_cast<eng::NineSliceSprite*>(findNodeByName(root, "box"));
    ASSERT_TRUE(box);
    // The root is 200 by 100, so 100 by 25 means 50 % of its width and 25 % of its height. The
    // position on the next line is 50 % and 100 %.
    EXPECT_EQ(box->getPreferredSize(), eng::Size(100, 25)) << "percent size of the parent";
    EXPECT_EQ(box->getPosition(), eng::Vec2(100, 100));
    EXPECT_EQ(box->getOpacity(), 128);
    auto* caption = dynamic_cast<eng::Text*>(findNodeByName(root, "caption"));
    ASSERT_TRUE(caption);
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(caption->getString(), "Hi");
    EXPECT_EQ(caption->getColor(), eng::Color3B(255, 82, 82));
    EXPECT_GT(caption->getContentSize().width, 0.f);
    auto* button = dynamic_cast<eng::Button*>(findNodeByName(root, "Button_1"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getTag(), 12);
    EXPECT_TRUE(button->isTouchEnabled());
    auto* image = dynamic_cast<eng::ImageView*>(findNodeByName(root, "star1_1"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getScaleY(), 3.f);
    auto* scroll = dynamic_cast<eng::ScrollView*>(findNodeByName(root, "ScrollView"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->getInnerContainerSize(), eng::Size(200, 400));
    // The view is 100 high and its inner container 400, so 100 - 400 = -300 lines up their top
    // edges, with y counted upwards.
    EXPECT_EQ(scroll->getInnerContainerPosition().y, -300.f) << "starts showing the top of the content";
    eng::Node* inside = findNodeByName(root, "inside");
    ASSERT_TRUE(inside);
    // A child of the scroll view in the file must hang under the inner container, so that it moves
    // with the content and takes its percents from 200 by 400 instead of the view's size.
    EXPECT_EQ(inside->getParent(), scroll->getInnerContainer());
    EXPECT_EQ(inside->getPosition(), eng::Vec2(100, 200)) << "percent of the inner container";
    EXPECT_TRUE(dynamic_cast<eng::ParticleEmitter*>(findNodeByName(root, "partical_4")));
    eng::Node* nested = findNodeByName(root, "nested");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getPosition(), eng::Vec2(5, 5));
    // The search starts at `nested`, not at the root, which shows that the other file's tree was
    // attached under this node.
    EXPECT_TRUE(findNodeByName(nested, "dot")) << "the nested file's tree";
}

TEST_F(SceneLoaderTest, UnreadableOrBrokenFilesGiveNoNodeAndOneLineNamingFileAndFault) {
    captureLog();
    EXPECT_EQ(eng::SceneLoader::createNode("nothere.csb"), nullptr);
    EXPECT_TRUE(logged("scene file nothere.csb: no such file"));
    EXPECT_EQ(eng::SceneLoader::createNode("broken.csb"), nullptr);
    // On failure the last captured line is printed; the check for an empty log keeps back() from
    // being called on an empty vector.
    EXPECT_TRUE(logged("scene file broken.csb: line 1:")) << (log.empty() ? "" : log.back());
    // The same file builds a node tree in the test above, so having no timeline fails only the
    // request for one.
    EXPECT_EQ(eng::SceneLoader::createTimeline("panel.csb"), nullptr) << "a file without a timeline";
    EXPECT_TRUE(logged("scene file panel.csb: no timeline"));
}

TEST_F(SceneLoaderTest, LayoutPassAppliesPercentsAgainstTheNewParentSize) {
    eng::Node* root = eng::SceneLoader::createNode("panel.csb");
    ASSERT_TRUE(root);
    // The size has to be set before the layout pass, which works the percents out against the
    // parent's current size.
    root->setContentSize(eng::Size(640, 960));
    eng::doLayout(root);
    auto* box = dynamic_cast<eng::NineSliceSprite*>(findNodeByName(root, "box"));
    // The same percents as in the file, now against 640 by 960: 50 % gives 320 and 25 % gives 240.
    EXPECT_EQ(box->getPreferredSize(), eng::Size(320, 240));
    EXPECT_EQ(box->getPosition(), eng::Vec2(320, 960));
    EXPECT_EQ(findNodeByName(root, "ScrollView")->getContentSize(), eng::Size(640, 960));
    // Half of 640 by 960. The inner container was 400 high before, so it must have been enlarged
    // to fill the taller view for y to reach 480.
    EXPECT_EQ(findNodeByName(root, "inside")->getPosition(), eng::Vec2(320, 480))
        << "the inner container grew with the view, and the child follows it";
    EXPECT_EQ(findNodeByName(root, "icon")->getPosition(), eng::Vec2(10, 20)) << "absolute positions stay";
}

// Puts the tree and the timeline of one file together and runs the timeline on the tree's root, so
// that drawing frames moves it on. The tests read the child's tracks through `dot` and the root's
// own track through `node`.
class TimelineTest : public RenderFixture {
protected:
    void SetUp() override {
        // Has to come first: it resets the director and creates the scene that the node is added
        // to below.
        RenderFixture::SetUp();
        node = eng::SceneLoader::createNode("dot.csb");
        ASSERT_TRUE(node);
        // The node must be in the running scene, since the tests advance the timeline only by
        // drawing frames.
        scene->addChild(node);
        dot = findNodeByName(node, "dot");
        timeline = eng::SceneLoader::createTimeline("dot.csb");
        ASSERT_TRUE(timeline);
        node->runAction(timeline);
    }
    eng::Node* node = nullptr;
    eng::Node* dot = nullptr;
    eng::Timeline* timeline = nullptr;
};

TEST_F(TimelineTest, EveryKeyFrameIsReachedOnItsFrame) {
    timeline->gotoFrameAndPlay(0, false);
    EXPECT_EQ(dot->getPosition(), eng::Vec2(0, 0)) << "frame 0 shows at once";
    // Each draw passes 1/60 s and must move the timeline by exactly one frame. The frame check is
    // fatal because the cases below are chosen by that number and would mean nothing after a slip.
    for (int frame = 1; frame <= 30; ++frame) {
        drawFrames();
        ASSERT_EQ(timeline->getCurrentFrame(), frame);
        switch (frame) {
        // Halfway from (0, 0) on frame 0 to (100, 50) on frame 10. The comparison allows a
        // tolerance because this value is interpolated, while key frames are compared exactly.
        case 5: EXPECT_TRUE(dot->getPosition().fuzzyEquals({50, 25})) << "linear half way"; break;
        case 10: EXPECT_EQ(dot->getPosition(), eng::Vec2(100, 50)); break;
        case 14: EXPECT_TRUE(dot->isVisible()); break;
        case 15: EXPECT_FALSE(dot->isVisible()) << "visibility switches on its key frame"; break;
        case 20: EXPECT_EQ(dot->getOpacity(), 0); break;
        // A ramp from 0 on frame 20 to 200 on frame 25 would already show 160 here, so 0 tells a
        // step key from a linear one.
        case 24: EXPECT_EQ(dot->getOpacity(), 0) << "a step key holds until the next key"; break;
        case 25: EXPECT_EQ(dot->getOpacity(), 200); break;
        case 30:
            EXPECT_EQ(dot->getPosition(), eng::Vec2(100, 250));
            EXPECT_EQ(node->getScaleX(), 2.f) << "the root's own track";
            EXPECT_EQ(node->getScaleY(), 4.f);
            break;
        default: break;
        }
    }
    EXPECT_FALSE(timeline->isPlaying()) << "a play-once ends on its last frame";
    // Further draws must leave a finished timeline on its last frame, neither running on nor
    // wrapping.
    drawFrames(3);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
}

TEST_F(TimelineTest, RangesLoopOrPlayOnceAndReportPlaying) {
    int lastFrames = 0;
    timeline->setLastFrameCallFunc([&] { ++lastFrames; });
    // The range runs from frame 10 to 20, and play() goes to its first frame at once, before any
    // draw.
    ASSERT_TRUE(timeline->play("flash", true));
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    drawFrames(10);
    EXPECT_EQ(timeline->getCurrentFrame(), 20);
    // Ten draws reach frame 20, which is shown for a draw of its own; the eleventh wraps to 10.
    // One pass through the range therefore takes 11 draws, and the callback has run once.
    drawFrames();
    EXPECT_EQ(timeline->getCurrentFrame(), 10) << "a loop goes from its last frame back to its first";
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(lastFrames, 1);
    // An unknown name is reported by the return value.
    EXPECT_FALSE(timeline->play("nope", true));

    // A range given by numbers and played once: after four draws it is on frame 4 and still
    // playing, and the fifth reaches frame 5 and ends it.
    timeline->gotoFrameAndPlay(0, 5, false);
    drawFrames(4);
    EXPECT_TRUE(timeline->isPlaying());
    drawFrames();
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(timeline->getCurrentFrame(), 5);
    // Pausing on a frame must also apply that frame's values: the dot stands at its frame 10 key,
    // and the two draws do not move it on.
    timeline->gotoFrameAndPause(10);
    drawFrames(2);
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    EXPECT_EQ(dot->getPosition(), eng::Vec2(100, 50));
}

}  // namespace
}  // namespace nbtest
