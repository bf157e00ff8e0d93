// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Scene.h"

namespace {

using namespace eng;

// Exercises the node tree: child order, lookup, conversion between spaces, the opacity and colour
// cascade, and how actions and timers follow a node on and off the stage. Nodes from create()
// belong to the autorelease pool, which is emptied at the end of a frame. Tests that step no frame
// can therefore use them freely, while the others need a scene, a retain() or scheduled work to
// keep them. Two node types below override hooks and write to a log owned by the test.
class NodeTest : public enginetest::DirectorTest {};

// Records the drawing order through the draw hook.
struct Drawn : Node {
    // Hands the node to the autorelease pool, so it is owned just like one from create(). The log
    // is only pointed to and must still exist whenever the node is drawn.
    static Drawn* make(std::string n, std::vector<std::string>* log) {
        auto* d = new Drawn();
        d->label = std::move(n);
        d->out = log;
        d->autorelease();
        return d;
    }
    void draw(Renderer&, const AffineTransform& world) override {
        out->push_back(label);
        worldOrigin = world.apply({0, 0});
    }
    std::string label;
    std::vector<std::string>* out = nullptr;
    Vec2 worldOrigin;
};

// visit never touches the renderer itself; the draw overrides above ignore it.
Renderer& noRenderer() {
    alignas(16) static unsigned char storage[64];
    return *reinterpret_cast<Renderer*>(storage);
}

// Joins the children's names in stored order, so one short string shows the whole sorting.
std::string names(const Node* parent) {
    std::string s;
    for (Node* c : parent->getChildren()) s += c->getName();
    return s;
}

// The five children arrive as a1 b0 c1 d-2 e0. Sorted by z that gives d, then b and e at 0, then a
// and c at 1. Moving b to 1 puts it behind a and c, although it was added before c.
TEST_F(NodeTest, ChildrenStayInZOrderStableForEqualZ) {
    Node* parent = Node::create();
    parent->addChild(Node::create(), 1, "a");
    parent->addChild(Node::create(), 0, "b");
    parent->addChild(Node::create(), 1, "c");
    parent->addChild(Node::create(), -2, "d");
    parent->addChild(Node::create(), 0, "e");
    EXPECT_EQ(names(parent), "dbeac") << "by z, equal z in order of arrival";
    parent->reorderChild(parent->getChildByName("b"), 1);
    EXPECT_EQ(names(parent), "deacb") << "a reordered child arrives last among its new z";
    parent->getChildByName("d")->setLocalZOrder(5);
    EXPECT_EQ(names(parent), "eacbd") << "setLocalZOrder reorders in the parent";

    std::vector<std::string> drawn;
    Node* root = Drawn::make("root", &drawn);
    root->addChild(Drawn::make("front", &drawn), 1);
    root->addChild(Drawn::make("behind", &drawn), -1);
    Node* hidden = Drawn::make("hidden", &drawn);
    // This child is visible itself, so its absence from the result shows that visit() stops at the
    // hidden parent and does not go on to test each descendant.
    hidden->addChild(Drawn::make("under-hidden", &drawn));
    hidden->setVisible(false);
    root->addChild(hidden, 0);
    // Called directly, with no director or frame, so the order recorded is that of the tree walk
    // alone.
    root->visit(noRenderer(), AffineTransform::identity());
    EXPECT_EQ(drawn, (std::vector<std::string>{"behind", "root", "front"}))
        << "negative z behind the parent; invisible subtrees skipped";
}

// Two children share tag 7 on purpose. Lookup and removal by tag both act on the first, so after
// one removal the tag still finds the second.
TEST_F(NodeTest, LookupByTagAndNameAndRemoval) {
    Node* parent = Node::create();
    Node* first = Node::create();
    parent->addChild(first, 0, 7);
    parent->addChild(Node::create(), 0, 7);
    parent->addChild(Node::create(), 0, "named");
    EXPECT_EQ(parent->getChildByTag(7), first) << "the first child with the tag";
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    EXPECT_EQ(parent->getChildByName("named")->getParent(), parent);
    parent->removeChildByTag(7);
    // The old pointer is only compared, never followed, so it does not matter whether the node
    // still exists.
    EXPECT_NE(parent->getChildByTag(7), first) << "removeChildByTag removes the first";
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    parent->getChildByName("named")->removeFromParent();
    EXPECT_EQ(parent->getChildByName("named"), nullptr);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    int data = 3;
    parent->setUserData(&data);
    EXPECT_EQ(parent->getUserData(), &data);
}

// The death test runs the bad call in a child process and looks for "parent" in what it prints to
// stderr. With NDEBUG the assertion is gone and the call would not die, so the test is skipped.
TEST_F(NodeTest, AddingANodeThatHasAParentAsserts) {
#ifndef NDEBUG
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    EXPECT_DEATH(b->addChild(child), "parent");
#else
    GTEST_SKIP() << "assertions are compiled out";
#endif
}

TEST_F(NodeTest, WorldAndNodeSpaceConvert) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.f);
    Node* child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    parent->addChild(child);
    struct Case {
        const char* name;
        Vec2 local;
        Vec2 world;
    };
    // The child's anchor (20,10 in its space) sits at 10,10 in the parent: world 120,220.
    const Case cases[] = {
        {"anchor point", {20, 10}, {120, 220}},
        {"lower-left corner", {0, 0}, {80, 200}},
        {"upper-right corner", {40, 20}, {160, 240}},
    };
    // The lower-left corner, worked through: (0,0) minus the anchor offset (20,10) plus the
    // position (10,10) gives (-10,0) in the parent. Scaled by 2 and moved by (100,200), that is
    // (80,200). Each row is checked both ways, so the two conversions must be inverses.
    for (const Case& c : cases) {
        EXPECT_TRUE(child->convertToWorldSpace(c.local).fuzzyEquals(c.world)) << c.name << " to world";
        EXPECT_TRUE(child->convertToNodeSpace(c.world).fuzzyEquals(c.local)) << c.name << " to node";
    }
    // The world point is the anchor itself, so plain node space gives (20,10), and taking away
    // that anchor offset leaves (0,0).
    EXPECT_TRUE(child->convertToNodeSpaceAR({120, 220}).fuzzyEquals({0, 0})) << "AR: relative to the anchor";
    child->setRotation(90.f);   // clockwise: the child's +x points down in the parent
    // The point lies 10 to the right of the anchor. A clockwise quarter turn puts it 10 below, the
    // parent's scale makes that 20, and 220 - 20 gives y 200 while x stays at 120.
    EXPECT_TRUE(child->convertToWorldSpace({30, 10}).fuzzyEquals({120, 200})) << "rotation about the anchor";
    EXPECT_TRUE(child->convertToNodeSpace(child->convertToWorldSpace({3, 4})).fuzzyEquals({3, 4})) << "round trip";
    const Rect box = child->getBoundingBox();
    // The box is measured in the parent's space: the 40 by 20 child lies on its side and is 20
    // wide. In world space the parent's scale would make it 40.
    EXPECT_NEAR(box.size.width, 20.f, 1e-3) << "rotated bounds swap the sides";
}

// A node's displayed value depends on its own value and on whether its direct parent cascades. The
// flags are switched on one level at a time, so each check shows one link of the chain.
TEST_F(NodeTest, OpacityAndColourCascadeWhenTheParentCascades) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    leaf->setOpacity(200);
    root->setOpacity(128);
    EXPECT_EQ(mid->getDisplayedOpacity(), 255) << "no cascade: own opacity only";
    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128) << "root cascades into mid";
    EXPECT_EQ(leaf->getDisplayedOpacity(), 200) << "mid does not cascade into leaf";
    mid->setCascadeOpacityEnabled(true);
    // Integer arithmetic: 200 * 128 = 25600, and divided by 255 that gives 100 with the rest cut
    // off.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 200 * 128 / 255) << "own x parent's displayed";
    root->setOpacity(0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 0) << "a change at the top reaches the leaf at once";
    // Added when root's opacity is already 0, so addChild() has to work out the displayed value
    // itself; no later setter does it.
    Node* late = Node::create();
    mid->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 0) << "a child added later takes the cascade";

    root->setCascadeColorEnabled(true);
    root->setColor(Color3B(255, 0, 128));
    mid->setColor(Color3B(128, 255, 255));
    // Red is 255 * 128 / 255 = 128, green is 0 whatever mid has, and blue is 128 * 255 / 255 =
    // 128. Root's colour flag is enough here, as mid is its direct child.
    EXPECT_EQ(mid->getDisplayedColor(), Color3B(128, 0, 128)) << "colour multiplies per channel";
}

// Writes a plus on entering and a minus on leaving, each followed by its letter. The log is only
// pointed to and must outlive the node's last enter or exit.
struct Lifecycle : Node {
    static Lifecycle* make(std::string* log, char id) {
        auto* n = new Lifecycle();
        n->log = log;
        n->id = id;
        n->autorelease();
        return n;
    }
    // Logged on the way in, so the log shows the order of the calls.
    void onEnter() override {
        *log += std::string("+") + id;
        // The base call takes the event on to the children. Since the log is written before it, a
        // parent's letter stands ahead of its children's.
        Node::onEnter();
    }
    void onExit() override {
        *log += std::string("-") + id;
        Node::onExit();
    }
    std::string* log = nullptr;
    char id = '?';
};

// The subtree is built while its scene is not running, so nothing is logged until runWithScene()
// enters it from the top.
TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    std::string log;
    Scene* scene = Scene::create();
    Lifecycle* a = Lifecycle::make(&log, 'a');
    a->addChild(Lifecycle::make(&log, 'b'));
    scene->addChild(a);
    EXPECT_EQ(log, "") << "nothing runs outside the running scene";
    director()->runWithScene(scene);
    EXPECT_EQ(log, "+a+b") << "top-down on entering";
    EXPECT_TRUE(a->isRunning());
    // Keeps a, and through it b, alive after the removal, so that b can still be asked whether it
    // is running.
    a->retain();
    a->removeFromParent();
    EXPECT_EQ(log, "+a+b-a-b");
    EXPECT_FALSE(a->getChildren().front()->isRunning());
    a->release();
}

// Contrasts two ways to leave the stage. Without clean-up the timer is only held, so the count
// goes 2, 2, 3 over the stay off stage and the return; with clean-up it is gone and stays at 3.
TEST_F(NodeTest, CleanupStopsActionsAndTimersOfTheSubtree) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");
    child->runAction(MoveBy::create(1.f, {60, 0}));
    frames(2);
    EXPECT_EQ(ticks, 2);

    // The scene is about to drop its reference, and frames are stepped while the parent is away.
    // This one keeps the subtree alive until the release at the end.
    parent->retain();
    parent->removeFromParentAndCleanup(false);
    frames(2);
    EXPECT_EQ(ticks, 2) << "off stage without clean-up: paused";
    scene->addChild(parent);
    frames(1);
    EXPECT_EQ(ticks, 3) << "back on stage: resumed";

    parent->removeFromParent();   // with clean-up
    EXPECT_FALSE(child->isScheduled("tick")) << "clean-up unschedules the child's timers";
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u) << "and stops its actions";
    // The move was interrupted partway, so x has no round value to expect. The test remembers it
    // and checks that it stays the same.
    const float x = child->getPositionX();
    // Coming back on stage resumes held work, as shown above. After clean-up there must be none
    // left to resume.
    scene->addChild(parent);
    frames(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(child->getPositionX(), x) << "nothing comes back after clean-up";
    parent->release();
}

TEST_F(NodeTest, WorkStartedOffStageWaitsForEnter) {
    Node* n = Node::create();
    int ticks = 0;
    n->scheduleUpdate();
    n->schedule([&](float) { ++ticks; }, "t");
    n->runAction(MoveBy::create(0.1f, {6, 0}));
    // Nothing in the test retains n across these frames. Its scheduled work does, because the
    // scheduler retains its targets.
    frames(3);
    EXPECT_EQ(ticks, 0) << "not running: paused";
    EXPECT_EQ(n->getPositionX(), 0.f);
    Scene* scene = Scene::create();
    scene->addChild(n);
    director()->runWithScene(scene);
    // Six frames of 1/60 s are exactly the 0.1 s of the move. Had the three frames off stage
    // counted, ticks would be 9.
    frames(6);
    EXPECT_EQ(ticks, 6);
    EXPECT_FLOAT_EQ(n->getPositionX(), 6.f);
    // The node stays in the scene, so this shows a pause that has nothing to do with leaving the
    // stage.
    n->pause();
    frames(2);
    EXPECT_EQ(ticks, 6) << "pause() holds a running node";
    n->resume();
    frames(1);
    EXPECT_EQ(ticks, 7);
}

}  // namespace
