// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Buttons and the scroll view driven by real touches through the director's input queue.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"

namespace nbtest {
namespace {

using eng::TouchEventType;
using eng::TouchPhase;
using eng::Vec2;

// Buttons made here report into one shared record, events and clicks, whichever button was
// touched. Their listeners capture the fixture, so it has to outlive any touch sent to them.
class WidgetTest : public RenderFixture {
protected:
    void SetUp() override {
        // Called in place of the base SetUp, for a larger surface; the dispatcher is fetched after
        // it because it comes from the director.
        setUpSurface(200, 200, 200, 200);
        dispatcher = director->getEventDispatcher();
    }
    void touch(TouchPhase phase, float x, float y, int id = 1) {
        // The touch is only queued here. The frames drawn next deliver it, so a test can check its
        // effect as soon as this returns.
        dispatcher->queueTouch(phase, id, Vec2(x, y));
        drawFrames();
    }
    eng::Button* makeButton(eng::Node* parent, float x, float y) {
        eng::Button* b = eng::Button::create("quad.png");
        // At 40 by 40, a touch 5 points off the button's position is still on it and one 90 points
        // off is not; the tests rely on both.
        b->setContentSize(eng::Size(40, 40));
        b->setPosition(x, y);
        parent->addChild(b);
        // Stored as the enum's numbers, which the expected lists use: 0 began, 1 moved, 2 ended, 3
        // cancelled.
        b->addTouchEventListener([this](eng::Ref*, TouchEventType t) { events.push_back(static_cast<int>(t)); });
        b->addClickEventListener([this](eng::Ref*) { ++clicks; });
        return b;
    }
    eng::EventDispatcher* dispatcher = nullptr;
    std::vector<int> events;
    int clicks = 0;
};

TEST_F(WidgetTest, ButtonReportsTheSequenceAndClicksOnlyWhenReleasedOverIt) {
    eng::Button* button = makeButton(scene, 100, 100);
    touch(TouchPhase::Began, 100, 100);
    EXPECT_TRUE(button->isHighlighted());
    touch(TouchPhase::Moved, 105, 100);
    touch(TouchPhase::Ended, 105, 100);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(clicks, 1);

    events.clear();
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 190, 190);
    touch(TouchPhase::Ended, 190, 190);
    EXPECT_EQ(events, (std::vector<int>{0, 1, 3})) << "released outside: cancelled";
    // clicks is not cleared between the parts, so 1 still means the first press alone.
    EXPECT_EQ(clicks, 1);

    events.clear();
    touch(TouchPhase::Began, 10, 10);
    touch(TouchPhase::Ended, 10, 10);
    EXPECT_TRUE(events.empty()) << "a touch that begins elsewhere is not the button's";

    button->setEnabled(false);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_TRUE(events.empty()) << "disabled";
}

TEST_F(WidgetTest, SwallowingDecidesWhetherNodesBehindHearTheTouch) {
    int behind = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { ++behind; return true; };
    // Bound to the scene, which lies behind its child button, so the button gets the touch first
    // and can keep it from this listener.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, scene);
    eng::Button* button = makeButton(scene, 100, 100);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(behind, 0);
    button->setSwallowTouches(false);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(behind, 1);
    // The button clicked both times: swallowing changes who else hears a touch, not what the
    // button does with it.
    EXPECT_EQ(clicks, 2);
}

// Content 1000 points high in a view of 200. The container's y runs from 200 - 1000 = -800, with
// the top shown, to 0, with the bottom shown, and the tests below are written in these numbers.
class ScrollViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = eng::ScrollView::create();
        view->setContentSize(eng::Size(200, 200));
        view->setInnerContainerSize(eng::Size(200, 1000));
        // After both sizes are set, because the position of the top, -800, follows from them.
        view->jumpToTop();
        scene->addChild(view);
        // Added after the jump to the top, so scrolls starts empty and holds what the touches
        // cause.
        view->addEventListener([this](eng::Ref*, eng::ScrollEventType t) { scrolls.push_back(static_cast<int>(t)); });
        button = makeButton(view->getInnerContainer(), 100, 900);   // visible at y 100 with the top shown
        // Lets a touch on the button reach what lies behind it too, which a drag that starts on a
        // button needs.
        button->setSwallowTouches(false);
    }
    // Takes the event's enum number: the tests ask for 4, scrolling, and 1, reached the bottom.
    int count(int type) const { return static_cast<int>(std::count(scrolls.begin(), scrolls.end(), type)); }
    eng::ScrollView* view = nullptr;
    eng::Button* button = nullptr;
    std::vector<int> scrolls;
};

TEST_F(ScrollViewTest, ADragOverAButtonScrollsAndCancelsThePress) {
    view->setBounceEnabled(false);   // the content stops dead at its ends
    EXPECT_EQ(view->getInnerContainerPosition().y, -800.f);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 100, 96);
    EXPECT_EQ(view->getInnerContainerPosition().y, -800.f) << "a few points are still a press";
    EXPECT_TRUE(scrolls.empty());
    touch(TouchPhase::Moved, 100, 80);
    EXPECT_EQ(view->getInnerContainerPosition().y, -800.f) << "the top is shown already: the content cannot go further down";
    EXPECT_TRUE(scrolls.empty()) << "no scrolling event without movement";
    touch(TouchPhase::Moved, 100, 130);
    // Counted from the previous move and not from the press: 130 - 80 = 50 gives -800 + 50 = -750,
    // although the move to 80 shifted nothing.
    EXPECT_EQ(view->getInnerContainerPosition().y, -750.f) << "follows the finger";
    EXPECT_GE(count(4), 1) << "scrolling events";
    touch(TouchPhase::Ended, 100, 130);
    // The moves to 96 and 80 each report 1, then the press is cancelled with 3. The move to 130
    // and the release add nothing, so no click follows.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 1, 3})) << "the press turned into a scroll on the second move";
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollViewTest, AStillPressClicksAndDragsOnEmptyPartsScrollToo) {
    view->setBounceEnabled(false);
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 100, 103);
    touch(TouchPhase::Ended, 100, 103);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scrolls.empty());

    touch(TouchPhase::Began, 20, 20);
    touch(TouchPhase::Moved, 20, 60);
    // Far more than the 800 points of travel, so the content has to stop at 0.
    touch(TouchPhase::Moved, 20, 5000);
    touch(TouchPhase::Ended, 20, 5000);
    EXPECT_EQ(view->getInnerContainerPosition().y, 0.f) << "clamped at the bottom of the content";
    EXPECT_EQ(count(1), 1) << "reached the bottom once";
    view->setInnerContainerPosition(Vec2(0, -2330));
    EXPECT_EQ(view->getInnerContainerPosition().y, -800.f) << "a stored position beyond the range is clamped";
    // The button is now scrolled out of the view: touching where it was does not press it.
    view->setInnerContainerPosition(Vec2(0, -300));
    // With the container at -300 the button sits at y 900 - 300 = 600, far outside the 200-point
    // view.
    events.clear();
    touch(TouchPhase::Began, 100, 190);
    touch(TouchPhase::Ended, 100, 190);
    EXPECT_TRUE(events.empty());
}

// Past an end the content follows the finger at a fraction of its speed, no further than a
// fifth of the view, and springs back once the finger lifts; a new press catches it mid-way.
TEST_F(ScrollViewTest, ADragPastAnEndSpringsBack) {
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    // Bounce stays on here, unlike in the two tests above, where the content stops at -800.
    touch(TouchPhase::Began, 20, 100);
    touch(TouchPhase::Moved, 20, 80);    // starts the scroll: 20 points down past the top
    const float pulled = view->getInnerContainerPosition().y;
    EXPECT_LT(pulled, -800.f) << "past the top";
    EXPECT_GT(pulled, -800.f - 20.f) << "by less than the finger moved";
    touch(TouchPhase::Moved, 20, -4000);
    // A fifth of the 200-point view is 40, so the content stops at -840 however far the finger
    // goes.
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -800.f - 200.f * 0.2f) << "at most a fifth of the view";
    touch(TouchPhase::Ended, 20, -4000);
    // Stepped by hand with a fixed time. A single step must move the content without bringing it
    // all the way back, which the two checks below bracket.
    scheduler->update(1.f / 60);
    const float moving = view->getInnerContainerPosition().y;
    EXPECT_GT(moving, -840.f) << "on its way back";
    EXPECT_LT(moving, -800.f);
    // Sixty steps of 1/60 make up the second that the spring is allowed.
    for (int frame = 0; frame < 60; ++frame) scheduler->update(1.f / 60);
    EXPECT_EQ(view->getInnerContainerPosition().y, -800.f) << "back at the top within a second";

    view->setInnerContainerPosition(Vec2(0, -400));   // within the range: nothing springs
    // One step is enough to show a spring left over from the drag, since one step visibly moved
    // the content above.
    scheduler->update(1.f / 60);
    EXPECT_EQ(view->getInnerContainerPosition().y, -400.f);
}

}  // namespace
}  // namespace nbtest
