// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A vertical scroll view: a clipped window onto an inner container that a drag moves up and
// down. The inner container sits at (0, y) with its lower-left corner; y runs from
// (view height - inner height), showing the top of the content, to 0, showing its bottom.
// Content belongs in the inner container (getInnerContainer()->addChild).
//
// With bounce on (the default), a drag past either end moves the content at a fraction of the
// finger's speed, up to a fifth of the view, and the content springs back when the finger lifts.
//
// A press becomes a scroll once it has moved more than kScrollStartDistance points; from then
// on every change of the inner position reports Scrolling (4), and a widget inside that was
// pressed by the same touch is told its press was cancelled.
// Main thread only.
#include <functional>

#include "engine/ui/Widget.h"

namespace eng {

enum class ScrollEventType : int { ScrollToTop = 0, ScrollToBottom = 1, Scrolling = 4, ScrollingEnded = 10 };

class ScrollView : public Widget {
public:
    static constexpr float kScrollStartDistance = 8.f;
    using ScrollCallback = std::function<void(Ref* sender, ScrollEventType type)>;

    static ScrollView* create();
    bool init() override;

    void addEventListener(ScrollCallback callback) { scrollCallback_ = std::move(callback); }

    Node* getInnerContainer() const { return inner_; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Kept within the scrollable range.
    void setInnerContainerPosition(const Vec2& position);
    Vec2 getInnerContainerPosition() const;
    void jumpToTop();
    void jumpToBottom();
    bool isScrolling() const { return scrolling_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }

    void setContentSize(const Size& size) override;

    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

    // Called by widgets inside with their touches.
    void interceptTouch(TouchPhase phase, Widget* sender, Touch* touch);

protected:
    ScrollView() = default;

private:
    void beginTracking(Touch* touch, Widget* sender);
    void trackMove(Touch* touch);
    void endTracking(Touch* touch);
    void moveInnerBy(float dy);
    float minInnerY() const;
    void springBack(float dt);
    static constexpr float kRubber = 0.35f;       // share of a drag past an end the content follows
    static constexpr float kMaxOverscroll = 0.2f; // of the view's height
    static constexpr float kSpringRate = 14.f;    // per second: the gap closes as 1 - exp(-rate t)

    Node* inner_ = nullptr;          // a child of this node, kept for its life
    ScrollCallback scrollCallback_;
    Touch* tracked_ = nullptr;       // not retained; valid from began to ended
    RefPtr<Widget> pressedWidget_;
    bool scrolling_ = false;
    bool bounce_ = true;
};

}  // namespace eng
