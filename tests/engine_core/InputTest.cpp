// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Actions.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace {

using namespace eng;

// Queues touches and keys, steps a frame, and compares the text that the listeners append to a
// string with the expected order. Queued input is delivered only when a frame runs, so a test must
// call frames() or tap() before it looks at the result. The tests cover who is offered a touch
// first, what claiming and swallowing change, removal in the middle of delivery, and where input
// stands among the other steps of a frame.
class InputTest : public enginetest::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
    }
    EventDispatcher& dispatcher() { return *director()->getEventDispatcher(); }
    // A one-by-one listener on `node` that logs "<name><phase>" (b m e c) and claims when asked.
    EventListenerTouchOneByOne* logger(Node* node, const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name is copied into every callback, because the string behind the reference is
        // usually a temporary that is gone once logger() returns.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log += name + "b ";
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log += name + "m "; };
        l->onTouchEnded = [this, name](Touch*, Event*) { log += name + "e "; };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log += name + "c "; };
        // With a null node the listener is handed back unregistered, and the caller adds it with a
        // fixed priority.
        if (node) {
            dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        }
        return l;
    }
    // Queues a whole touch at once, so all three phases are delivered in queue order within a
    // single frame. The id ties them together as one touch.
    void tap(int id = 1) {
        dispatcher().queueTouch(TouchPhase::Began, id, {10, 10});
        dispatcher().queueTouch(TouchPhase::Moved, id, {12, 10});
        dispatcher().queueTouch(TouchPhase::Ended, id, {12, 11});
        frames(1);
    }
    // The parent keeps the node alive; the returned pointer carries no reference of its own.
    Node* addNode(Node* parent, int z) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }
    Scene* scene = nullptr;
    std::string log;
};

// Listeners are registered in another order than they are expected to fire, so the log can only
// come from priority and drawing order. None of them claims the touch, which is why it reaches all
// five.
TEST_F(InputTest, FrontMostNodeFirstThenFixedPriorities) {
    Node* back = addNode(scene, 0);
    Node* front = addNode(scene, 1);
    Node* frontChild = addNode(front, -1);   // drawn before its parent: behind it
    logger(back, "back", false, false);
    logger(frontChild, "fchild", false, false);
    logger(front, "front", false, false);
    dispatcher().addEventListenerWithFixedPriority(logger(nullptr, "late", false, false), 5);
    dispatcher().addEventListenerWithFixedPriority(logger(nullptr, "early", false, false), -5);
    dispatcher().queueTouch(TouchPhase::Began, 1, {1, 1});
    frames(1);
    EXPECT_EQ(log, "earlyb frontb fchildb backb lateb ") << "negative fixed, reverse drawing order, positive fixed";
}

// A listener that returns false from onTouchBegan hears nothing more of that touch, so the
// declined case has "topb" but no "topm" or "tope". Swallowing counts only together with a claim:
// the same case has swallowing on, and the lower listener still gets the touch.
TEST_F(InputTest, ClaimingAndSwallowing) {
    struct Case {
        const char* name;
        bool topClaims, topSwallows;
        const char* expected;
    };
    const Case cases[] = {
        {"declined: the lower listener is offered the touch and claims it", false, true, "topb lowb lowm lowe "},
        {"claimed without swallowing: both see it, each its own claim", true, false,
         "topb lowb topm lowm tope lowe "},
        {"claimed and swallowed: the lower listener never sees it", true, true, "topb topm tope "},
    };
    for (const Case& c : cases) {
        // Resets by hand so that the listeners of one case do not answer in the next. The log
        // belongs to the fixture, not the director, and has to be cleared separately.
        director()->reset();
        scene = Scene::create();
        director()->runWithScene(scene);
        log.clear();
        Node* low = addNode(scene, 0);
        Node* top = addNode(scene, 1);
        logger(low, "low", true, false);
        logger(top, "top", c.topClaims, c.topSwallows);
        tap();
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// The button is in front and is offered each touch first. It claims and swallows touch 2, so the
// layer's batch holds 1 and 3 and logs "B13". The moves then take touch 1 from x 5 to 8 and touch
// 3 from 7 to 9.
TEST_F(InputTest, AllAtOnceGetsEveryTouchThatWasNotSwallowed) {
    Node* layer = addNode(scene, 0);
    Node* button = addNode(scene, 1);
    auto* multi = EventListenerTouchAllAtOnce::create();
    std::string seen;
    // Captures locals of the test by reference, so no input may be delivered after the test body
    // ends.
    multi->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        seen += "B";
        for (Touch* t : touches) seen += std::to_string(t->getId());
    };
    multi->onTouchesMoved = [&](const std::vector<Touch*>& touches, Event*) {
        seen += "M";
        // The casts to int keep the log short: to_string on a float would print 5.000000.
        for (Touch* t : touches)
            seen += std::to_string(t->getId()) + "(" + std::to_string(static_cast<int>(t->getPreviousLocation().x)) +
                    ">" + std::to_string(static_cast<int>(t->getLocation().x)) + ")";
    };
    dispatcher().addEventListenerWithSceneGraphPriority(multi, layer);
    auto* swallower = logger(button, "btn", false, true);
    // Replaces the callback that logger() installed, so its claim argument no longer counts. The
    // swallow flag set there stays in force.
    swallower->onTouchBegan = [](Touch* t, Event*) { return t->getId() == 2; };   // claims touch 2 only
    dispatcher().queueTouches(TouchPhase::Began, {{1, {5, 5}}, {2, {6, 6}}, {3, {7, 7}}});
    dispatcher().queueTouches(TouchPhase::Moved, {{1, {8, 5}}, {3, {9, 7}}});
    frames(1);
    EXPECT_EQ(seen, "B13M1(5>8)3(7>9)") << "touch 2 swallowed; moves carry previous and current locations";
}

// The child is visible itself and only its parent is hidden, so the check has to look at all
// ancestors. The orphan is visible but belongs to no scene.
TEST_F(InputTest, ListenersOfNodesOffStageOrHiddenGetNothing) {
    Node* parent = addNode(scene, 0);
    Node* child = addNode(parent, 0);
    logger(child, "child", false, false);
    Node* orphan = Node::create();
    // Without this reference the orphan would be destroyed at the end of the first frame, and its
    // listener would be gone before the test could show that it stays silent.
    orphan->retain();
    logger(orphan, "orphan", false, false);
    parent->setVisible(false);
    tap();
    EXPECT_EQ(log, "") << "invisible ancestor and not-in-scene nodes receive nothing";
    parent->setVisible(true);
    tap();
    EXPECT_EQ(log, "childb ");
    // Drops the last reference, since the autorelease pool let go of its own during the taps. The
    // count of 1 that follows is the child's listener.
    orphan->release();
    EXPECT_EQ(dispatcher().listenerCount(), 1u) << "a destroyed node takes its listeners with it";
}

// Node b is in front of a, so its listener runs first and can remove those of a while the same
// touch is still being delivered.
TEST_F(InputTest, RemovalByTargetAndByTypeAndDuringDispatch) {
    Node* a = addNode(scene, 0);
    Node* b = addNode(scene, 1);
    logger(a, "a", false, false);
    // The reference held here outlives the removal, so the same listener object can be registered
    // a second time.
    RefPtr<EventListenerTouchAllAtOnce> multi(EventListenerTouchAllAtOnce::create());   // re-added below
    multi->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { log += "multi "; };
    dispatcher().addEventListenerWithSceneGraphPriority(multi.get(), a);
    // The front listener removes every listener of the node behind on its first touch.
    auto* remover = logger(b, "b", false, false);
    bool removed = false;
    remover->onTouchBegan = [&](Touch*, Event*) {
        log += "b ";
        // The flag limits the removal to the first touch. Otherwise the listener put back on a
        // would be removed again in the second tap, and "ab" could never appear.
        if (!removed) dispatcher().removeEventListenersForTarget(a);
        removed = true;
        return false;
    };
    tap();
    EXPECT_EQ(log, "b ") << "listeners removed during delivery get nothing more";
    logger(a, "a", false, false);
    dispatcher().addEventListenerWithSceneGraphPriority(multi.get(), a);
    dispatcher().removeEventListenersForType(EventListener::Type::TouchAllAtOnce);
    log.clear();
    // The log "b ab " reads as "b " from the remover and "ab " from a's one-by-one listener.
    // "multi" is missing because its type was removed.
    tap();
    EXPECT_EQ(log, "b ab ") << "removal by type leaves the one-by-one listeners";
}

// The second argument of queueKey() is false for a release. The expected 6, 18 and 21 are the
// numeric values of the three key codes, in the order they were queued.
TEST_F(InputTest, KeyReleasesReachKeyboardListeners) {
    Node* n = addNode(scene, 0);
    auto* keys = EventListenerKeyboard::create();
    std::string got;
    keys->onKeyReleased = [&](KeyCode k, Event*) { got += std::to_string(k) + " "; };
    dispatcher().addEventListenerWithSceneGraphPriority(keys, n);
    dispatcher().queueKey(kKeyBack, false);
    dispatcher().queueKey(kKeyMenu, false);
    dispatcher().queueKey(kKeyHome, false);
    EXPECT_EQ(got, "") << "queued input waits for the frame";
    frames(1);
    EXPECT_EQ(got, "6 18 21 ");
}

// The pieces are set up in another order than they must run, with the posted task coming after the
// listener, the timer and the action, so the result shows the frame's own order.
TEST_F(InputTest, FrameOrderIsPendingTasksTimersActionsInputThenDrain) {
    std::string order;
    Node* n = addNode(scene, 0);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode, Event*) { order += "input "; };
    dispatcher().addEventListenerWithSceneGraphPriority(keys, n);
    n->scheduleOnce([&](float) { order += "timer "; }, "t", 0.f);
    n->runAction(CallFunc::create([&] { order += "action "; }));
    MainThread::post([&] { order += "posted "; });
    // Has no hook into the frame and writes from its destructor instead. The pool owns the only
    // reference, so "drain" marks the moment when the pool is emptied, after the input handlers
    // have run.
    struct Probe : Ref {
        explicit Probe(std::string* o) : out(o) {}
        ~Probe() override { *out += "drain"; }
        std::string* out;
    };
    (new Probe(&order))->autorelease();
    dispatcher().queueKey(kKeyBack, false);
    frames(1);
    EXPECT_EQ(order, "posted timer action input drain");
}

}  // namespace
