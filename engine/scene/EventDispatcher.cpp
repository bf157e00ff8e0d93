// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

// The drawing-order rank of every node drawn now: a higher rank is drawn later, so it is in
// front. Nodes under an invisible one get no rank.
void rankDrawnNodes(Node* node, std::unordered_map<const Node*, size_t>& rank) {
    if (!node->isVisible()) return;
    const auto& children = node->getChildren();
    size_t i = 0;
    // Children with a negative local z are drawn behind their parent, so they are ranked first.
    // Stopping at the first non-negative one relies on the children being sorted by z. With
    // children at z -1, 0 and 2, the ranks are 0 for the first child, 1 for the node, then 2 and
    // 3.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) rankDrawnNodes(children[i], rank);
    rank.emplace(node, rank.size());
    for (; i < children.size(); ++i) rankDrawnNodes(children[i], rank);
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    // Gives back the reference the map has held since the touch began. No cancel is sent from
    // here.
    for (auto& [id, touch] : activeTouches_) touch->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    assert(listener && node && "a scene-graph listener needs a node");
    assert(!listener->registered_ && "listener registered twice");
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->registered_ = true;
    // A running number that settles ties: of two listeners with equal priority or on the same
    // node, the one registered first is called first.
    listener->order_ = nextOrder_++;
    listeners_.pushBack(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    // The sign of the priority picks the band in orderedListeners: negative runs before the
    // scene-graph listeners, positive after them.
    assert(listener && priority != 0 && "fixed priority 0 is the scene-graph band");
    assert(!listener->registered_ && "listener registered twice");
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    listeners_.pushBack(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // Cleared before the erase because a dispatch in progress works from its own list and skips
    // entries that are no longer registered. The listener can be registered again afterwards.
    listener->registered_ = false;
    listener->node_ = nullptr;
    if (listener->type_ == EventListener::Type::TouchOneByOne)
        static_cast<EventListenerTouchOneByOne*>(listener)->claimed_.clear();
    listeners_.eraseObject(listener);   // may delete it; callers in dispatch hold a reference
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Collected first because removeEventListener changes listeners_, which would upset a loop
    // running over it.
    std::vector<EventListener*> doomed;
    for (EventListener* l : listeners_)
        if (l->node_ == node) doomed.push_back(l);
    for (EventListener* l : doomed) removeEventListener(l);
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> doomed;
    for (EventListener* l : listeners_)
        if (l->type_ == type) doomed.push_back(l);
    for (EventListener* l : doomed) removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed(listeners_.begin(), listeners_.end());
    for (EventListener* l : doomed) removeEventListener(l);
}

std::vector<EventListener*> EventDispatcher::orderedListeners(EventListener::Type type) const {
    std::unordered_map<const Node*, size_t> rank;
    // Ranks are rebuilt on each call, so changes in visibility or z order count from the next
    // event on. Without a running scene the map stays empty and scene-graph listeners are left
    // out.
    if (Scene* scene = Director::getInstance()->getRunningScene()) rankDrawnNodes(scene, rank);

    std::vector<EventListener*> below, graph, above;
    for (EventListener* l : listeners_) {
        if (l->type_ != type || !l->enabled_ || !l->registered_) continue;
        if (l->node_) {
            // Not drawn now (not in the running scene, or under an invisible node): nothing.
            if (rank.count(l->node_) && l->node_->isRunning()) graph.push_back(l);
        } else if (l->fixedPriority_ < 0) {
            below.push_back(l);
        } else {
            above.push_back(l);
        }
    }
    // Lower numbers go first within both fixed bands, so -5 is called before -1, and 1 before 10.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_ : a->order_ < b->order_;
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);
    std::sort(graph.begin(), graph.end(), [&](const EventListener* a, const EventListener* b) {
        // Nodes in front hear the event first, hence the descending rank. The at() calls cannot
        // fail, since a listener enters this list after its node was found in the map.
        const size_t ra = rank.at(a->node_), rb = rank.at(b->node_);
        return ra != rb ? ra > rb : a->order_ < b->order_;
    });
    std::vector<EventListener*> out;
    out.reserve(below.size() + graph.size() + above.size());
    out.insert(out.end(), below.begin(), below.end());
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), above.begin(), above.end());
    return out;
}

void EventDispatcher::dispatchEvent(Event* event) {
    assert(event);
    if (event->getType() == Event::Type::Touch) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    } else {
        dispatchKeyboardEvent(static_cast<EventKeyboard*>(event));
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    // Set even if no listener matches. Director::drawFrame collects it through takeActivity, so an
    // event dispatched between frames also causes a draw.
    activity_ = true;
    // References held for the whole event: a handler may remove listeners or nodes.
    std::vector<RefPtr<EventListener>> oneByOne;
    for (EventListener* l : orderedListeners(EventListener::Type::TouchOneByOne)) oneByOne.emplace_back(l);
    std::vector<RefPtr<EventListener>> allAtOnce;
    // Both lists are fixed before the first handler runs, so a listener added by a handler does
    // not see this event.
    for (EventListener* l : orderedListeners(EventListener::Type::TouchAllAtOnce)) allAtOnce.emplace_back(l);

    const TouchPhase phase = event->getPhase();
    std::vector<Touch*> remaining;
    for (Touch* touch : event->getTouches()) {
        // Touches are offered one at a time, front listener first. If a swallowing listener claims
        // the first of two touches, listeners behind it see just the second, and so do the
        // all-at-once listeners.
        bool swallowed = false;
        for (auto& ref : oneByOne) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(ref.get());
            if (!l->registered_ || !l->enabled_) continue;
            // The handler may remove the node from the scene; this reference keeps the event's
            // current target valid until the call is over.
            RefPtr<Node> keepNode(l->node_);
            event->setCurrentTarget(l->node_);
            bool claimed = false;
            if (phase == TouchPhase::Began) {
                if (l->onTouchBegan && l->onTouchBegan(touch, event)) {
                    claimed = true;
                    // The handler may have removed its own listener. That already emptied
                    // claimed_, and adding the touch now would leave a stale claim behind.
                    if (l->registered_) l->claimed_.insert(touch);
                }
            } else if (l->claimed_.count(touch)) {
                // Later phases go to the listeners that returned true for this touch's began; the
                // others are passed over and cannot swallow it.
                claimed = true;
                if (phase == TouchPhase::Moved) {
                    if (l->onTouchMoved) l->onTouchMoved(touch, event);
                } else {
                    // The claim ends before the handler is called, so it is gone whatever the
                    // handler does to the listener.
                    l->claimed_.erase(touch);
                    auto& handler = phase == TouchPhase::Ended ? l->onTouchEnded : l->onTouchCancelled;
                    if (handler) handler(touch, event);
                }
            }
            // Stopping ends the whole event, including its remaining touches and the all-at-once
            // listeners. Claims that go unreached this way are dropped by forgetTouch in
            // dispatchRawTouch.
            if (event->isStopped()) return;
            if (claimed && l->swallow_) {
                swallowed = true;
                break;
            }
        }
        if (!swallowed) remaining.push_back(touch);
    }
    if (remaining.empty()) return;

    for (auto& ref : allAtOnce) {
        auto* l = static_cast<EventListenerTouchAllAtOnce*>(ref.get());
        if (!l->registered_ || !l->enabled_) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        event->setCurrentTarget(l->getSceneGraphNode());
        const EventListenerTouchAllAtOnce::Handler* handler = nullptr;
        switch (phase) {
            case TouchPhase::Began: handler = &l->onTouchesBegan; break;
            case TouchPhase::Moved: handler = &l->onTouchesMoved; break;
            case TouchPhase::Ended: handler = &l->onTouchesEnded; break;
            case TouchPhase::Cancelled: handler = &l->onTouchesCancelled; break;
        }
        // All unswallowed touches arrive in a single call, unlike the one-by-one listeners above.
        if (*handler) (*handler)(remaining, event);
        if (event->isStopped()) return;
    }
}

void EventDispatcher::dispatchKeyboardEvent(EventKeyboard* event) {
    activity_ = true;
    std::vector<RefPtr<EventListener>> listeners;
    for (EventListener* l : orderedListeners(EventListener::Type::Keyboard)) listeners.emplace_back(l);
    for (auto& ref : listeners) {
        auto* l = static_cast<EventListenerKeyboard*>(ref.get());
        if (!l->registered_ || !l->enabled_) continue;
        RefPtr<Node> keepNode(l->getSceneGraphNode());
        event->setCurrentTarget(l->getSceneGraphNode());
        // Keys have no claim or swallow step: a press and its release are ordered and delivered
        // independently, and stopPropagation is what keeps a key from later listeners.
        auto& handler = event->isPressed() ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(event->getKeyCode(), event);
        if (event->isStopped()) return;
    }
}

// --- raw input -----------------------------------------------------------------------------

void EventDispatcher::queueTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    RawEvent raw;
    raw.phase = phase;
    raw.points = points;
    queue_.push_back(std::move(raw));
}

void EventDispatcher::queueKey(KeyCode key, bool pressed) {
    RawEvent raw;
    raw.isKey = true;
    raw.key = key;
    raw.pressed = pressed;
    queue_.push_back(std::move(raw));
}

void EventDispatcher::dispatchTouchNow(TouchPhase phase, int id, const Vec2& location) {
    // Skips the queue, so handlers have run by the time this returns, and input already queued is
    // delivered later.
    RawEvent raw;
    raw.phase = phase;
    raw.points = {{id, location}};
    dispatchRawTouch(raw);
}

void EventDispatcher::forgetTouch(const Touch* touch) {
    // Claims are keyed by the touch's address. One left behind could match a new Touch allocated
    // at the same place, so listeners that a stopped event or a disabled flag kept out of reach
    // are covered here too.
    for (EventListener* l : listeners_)
        if (l->type_ == EventListener::Type::TouchOneByOne)
            static_cast<EventListenerTouchOneByOne*>(l)->claimed_.erase(touch);
}

void EventDispatcher::dispatchRawTouch(const RawEvent& raw) {
    std::vector<Touch*> touches;   // each holds a reference for the event's duration
    if (raw.phase == TouchPhase::Began) {
        for (const TouchPoint& p : raw.points) {
            auto it = activeTouches_.find(p.id);
            if (it != activeTouches_.end()) {
                // A second "down" without an "up": the old touch is over.
                Touch* old = it->second;
                // Taken out of the map before the cancel goes out, so a handler that sends more
                // input cannot find the finished touch.
                activeTouches_.erase(it);
                EventTouch cancel(TouchPhase::Cancelled, {old});
                dispatchTouchEvent(&cancel);
                forgetTouch(old);
                old->release();
            }
            auto* t = new Touch();
            t->setTouchInfo(p.id, p.location);
            // The map keeps the reference from creation; the retain below adds the event's own,
            // which lasts until the final loop.
            activeTouches_[p.id] = t;
            t->retain();
            touches.push_back(t);
        }
    } else {
        for (const TouchPoint& p : raw.points) {
            auto it = activeTouches_.find(p.id);
            // A move or an end for an id that never began, or was already cancelled, is dropped.
            if (it == activeTouches_.end()) continue;
            Touch* t = it->second;
            // An end at the last known place keeps the previous location. After a move from (10,
            // 10) to (15, 10), ending at (15, 10) still reports a delta of (5, 0), while a
            // repeated move there reports (0, 0).
            if (t->getLocation() != p.location || raw.phase == TouchPhase::Moved) t->moveTo(p.location);
            t->retain();
            touches.push_back(t);
            if (raw.phase != TouchPhase::Moved) {
                activeTouches_.erase(it);
                t->release();   // the active map's reference; the event's one remains
            }
        }
    }
    // If all ids were unknown there is no event, and so no activity that would cause a draw.
    if (!touches.empty()) {
        EventTouch event(raw.phase, touches);
        dispatchTouchEvent(&event);
    }
    for (Touch* t : touches) {
        // Comes after delivery, because listeners need their claims to receive the end or cancel,
        // and before the release that may free the touch.
        if (raw.phase == TouchPhase::Ended || raw.phase == TouchPhase::Cancelled) forgetTouch(t);
        t->release();
    }
}

void EventDispatcher::dispatchQueued() {
    // Handlers may queue more input (tests do); that waits for the next frame.
    std::vector<RawEvent> queue;
    // Swapping leaves queue_ empty for new input and keeps this loop's vector from changing while
    // handlers run.
    queue.swap(queue_);
    for (const RawEvent& raw : queue) {
        if (raw.isKey) {
            EventKeyboard event(raw.key, raw.pressed);
            dispatchKeyboardEvent(&event);
        } else {
            dispatchRawTouch(raw);
        }
    }
}

void EventDispatcher::cancelAllTouches() {
    // Queued input goes first, so a waiting began cannot start a new touch after the cancel.
    queue_.clear();
    std::vector<TouchPoint> points;
    // Copies ids and locations because dispatchRawTouch erases from the map. Reusing the last
    // location leaves the touches unmoved, and they are cancelled together in one event.
    for (auto& [id, touch] : activeTouches_) points.push_back({id, touch->getLocation()});
    if (points.empty()) return;
    RawEvent raw;
    raw.phase = TouchPhase::Cancelled;
    raw.points = std::move(points);
    dispatchRawTouch(raw);
}

}  // namespace eng
