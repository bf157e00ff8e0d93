// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace eng {

// Scrolls content vertically by moving an inner node behind a clip rectangle. Touches arrive from
// the view's own listener or, through interceptTouch, from a widget inside; both feed
// beginTracking, trackMove and endTracking, which follow a single touch held in tracked_. A drag
// moves the content through moveInnerBy, which may carry it past an end when bounce is on, and
// endTracking then schedules springBack to return it. Other position changes go through
// setInnerContainerPosition, which clamps to the range and stops a running spring.
ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    view->init();
    view->autorelease();
    return view;
}

bool ScrollView::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0, 0));
    inner_ = Node::create();
    inner_->setCascadeOpacityEnabled(true);
    addChild(inner_, 0);
    setTouchEnabled(true);
    // The view follows one touch at a time, whether it hit the view itself or came through a
    // widget inside (which, being in front, hears of it first).
    listener_->onTouchBegan = [this](Touch* touch, Event*) {
        // A set tracked_ turns away a second finger, and also the same touch when a widget inside
        // has already reported it through interceptTouch.
        if (tracked_ || !isEnabled() || !hitTest(touch->getLocation())) return false;
        beginTracking(touch, nullptr);
        return true;
    };
    listener_->onTouchMoved = [this](Touch* touch, Event*) { trackMove(touch); };
    listener_->onTouchEnded = [this](Touch* touch, Event*) { endTracking(touch); };
    listener_->onTouchCancelled = [this](Touch* touch, Event*) { endTracking(touch); };
    return true;
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size view = getContentSize();
    // The top edge must be read before the size changes. With a view of 300 and the inner
    // container growing from 300 to 1000 at y 0, the top stays at 300 and y becomes -700.
    const float oldTop = inner_->getPositionY() + inner_->getContentSize().height;
    inner_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    // Keep the same content at the top of the view.
    setInnerContainerPosition(Vec2(0, oldTop - inner_->getContentSize().height));
}

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

float ScrollView::minInnerY() const {
    // A view of 300 over content of 1000 gives -700. The min with 0 keeps the lower bound from
    // passing the upper one, which std::clamp requires.
    return std::min(0.f, getContentSize().height - inner_->getContentSize().height);
}

// The x given is ignored, since the content moves only vertically. The scroll callback is not
// called from here.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    // A spring left running would go on moving the content after it was placed.
    unschedule("spring");
    inner_->setPosition(Vec2(0, std::clamp(position.y, minInnerY(), 0.f)));
}

Vec2 ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

void ScrollView::jumpToTop() { setInnerContainerPosition(Vec2(0, minInnerY())); }

void ScrollView::jumpToBottom() { setInnerContainerPosition(Vec2(0, 0)); }

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    // inner_ is null until init has created it, and a size may be set before that.
    if (!inner_) return;
    const Size inner = inner_->getContentSize();
    // The container only grows here: a smaller view leaves it as it is, a larger one stretches it
    // to fill the view. The position is then clamped again because the range depends on both
    // sizes.
    inner_->setContentSize(Size(std::max(inner.width, size.width), std::max(inner.height, size.height)));
    setInnerContainerPosition(inner_->getPosition());
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    const Size size = getContentSize();
    // The clip is given in the view's own coordinates with its full transform, and each push needs
    // the pop below, which is why the visibility test comes first.
    renderer.pushClip(getNodeToParentTransform().then(parentTransform), Rect(0, 0, size.width, size.height));
    Widget::visit(renderer, parentTransform);
    renderer.popClip();
}

void ScrollView::interceptTouch(TouchPhase phase, Widget* sender, Touch* touch) {
    switch (phase) {
    case TouchPhase::Began:
        if (!tracked_ && isEnabled() && isTouchEnabled()) beginTracking(touch, sender);
        break;
    case TouchPhase::Moved:
        trackMove(touch);
        break;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        endTracking(touch);
        break;
    }
}

void ScrollView::beginTracking(Touch* touch, Widget* sender) {
    unschedule("spring");   // caught mid-spring: the finger holds the content where it is
    tracked_ = touch;
    pressedWidget_ = sender;
    scrolling_ = false;
}

void ScrollView::trackMove(Touch* touch) {
    if (touch != tracked_) return;
    // cancelTouch and the scroll callback run outside code that may release this view; the
    // reference keeps it alive until the method returns.
    RefPtr<ScrollView> hold(this);
    const Vec2 now = convertToNodeSpace(touch->getLocation());
    if (!scrolling_) {
        const Vec2 start = convertToNodeSpace(touch->getStartLocation());
        // Measured in the view's own space and only vertically, so a sideways drag never starts a
        // scroll. A move of exactly 8 is still a press; one of 9 starts the scroll and moves the
        // content by those 9.
        if (std::fabs(now.y - start.y) <= kScrollStartDistance) return;
        scrolling_ = true;
        if (pressedWidget_) {
            RefPtr<Widget> pressed = pressedWidget_;
            // Cleared before the call, so anything that comes back here from cancelTouch finds no
            // pressed widget.
            pressedWidget_.reset();
            pressed->cancelTouch();
        }
        moveInnerBy(now.y - start.y);   // the drag so far, so the content stays under the finger
        return;
    }
    moveInnerBy(now.y - convertToNodeSpace(touch->getPreviousLocation()).y);
}

void ScrollView::moveInnerBy(float dy) {
    const float before = inner_->getPositionY();
    // Only a drag may pass an end. With a view of 300 and a low end of -700, a step of -30 from
    // -690 would reach -720, so it shrinks to -10.5 and gives -700.5. The clamp stops at 60 beyond
    // either end.
    if (bounce_ && tracked_) {
        const float low = minInnerY(), over = getContentSize().height * kMaxOverscroll;
        // Past an end (or going there) the content lags the finger, as if on a rubber band.
        if (before + dy > 0.f || before + dy < low) dy *= kRubber;
        inner_->setPosition(Vec2(0, std::clamp(before + dy, low - over, over)));
    } else {
        setInnerContainerPosition(Vec2(0, before + dy));
    }
    const float after = inner_->getPositionY();
    if (after == before) return;
    if (scrollCallback_) {
        scrollCallback_(this, ScrollEventType::Scrolling);
        // Only a position exactly at an end counts, not one beyond it. Content no taller than the
        // view has both ends at 0.
        if (after == minInnerY()) scrollCallback_(this, ScrollEventType::ScrollToTop);
        if (after == 0.f) scrollCallback_(this, ScrollEventType::ScrollToBottom);
    }
}

void ScrollView::endTracking(Touch* touch) {
    if (touch != tracked_) return;
    RefPtr<ScrollView> hold(this);
    // Saved because the tracking state is reset before the callback, in which isScrolling() is
    // already false. ScrollingEnded marks the lifted finger, so Scrolling events from the spring
    // can still follow it.
    const bool wasScrolling = scrolling_;
    tracked_ = nullptr;
    pressedWidget_.reset();
    scrolling_ = false;
    const float y = inner_->getPositionY();
    if (y > 0.f || y < minInnerY()) schedule([this](float dt) { springBack(dt); }, "spring", 0.f);
    if (wasScrolling && scrollCallback_) scrollCallback_(this, ScrollEventType::ScrollingEnded);
}

void ScrollView::springBack(float dt) {
    const float y = inner_->getPositionY();
    const float target = std::clamp(y, minInnerY(), 0.f);
    const float gap = target - y;
    // The exponential step never closes the gap entirely, so the last half point is jumped.
    if (std::fabs(gap) < 0.5f) {
        setInnerContainerPosition(Vec2(0, target));   // also ends the spring
    } else {
        // Takes a share of the gap that depends on elapsed time, so the pace doesn't vary with the
        // frame rate: a gap of 60 shrinks by about 12.5 in 1/60 s. The position is set directly
        // because setInnerContainerPosition would clamp it at once and end the spring.
        inner_->setPosition(Vec2(0, y + gap * (1.f - std::exp(-kSpringRate * dt))));
    }
    if (scrollCallback_) scrollCallback_(this, ScrollEventType::Scrolling);
}

}  // namespace eng
