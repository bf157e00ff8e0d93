// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Delivers input events to listeners. The host queues raw events (queueTouch/queueKey, any time
// on the main thread); Director::drawFrame dispatches the queue once per frame, in order.
//
// Delivery order for one event: listeners with a negative fixed priority (lowest first), then
// listeners bound to nodes, front-most node first (the reverse of drawing order, see
// Node::visit), then listeners with a positive fixed priority (lowest first). Equal places keep
// registration order. One-by-one touch listeners are served before all-at-once listeners.
//
// A node-bound listener receives nothing while its node is not in the running scene or while the
// node or one of its ancestors is invisible. Listeners added or removed during delivery take
// effect with the next event. Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Event.h"
#include "engine/scene/EventListener.h"

namespace eng {

class Node;

struct TouchPoint {
    int id = 0;
    Vec2 location;   // design points, origin lower left
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // `node` must not be null. Registering a listener twice is a programmer error.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `priority` must not be 0 (0 is the scene-graph band).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);

    void removeEventListener(EventListener* listener);
    // Every listener bound to `node` (and, when recursive, to its descendants).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeEventListenersForType(EventListener::Type type);
    void removeAllEventListeners();
    size_t listenerCount() const { return listeners_.size(); }

    // Delivers at once (tests; the frame uses dispatchQueued).
    void dispatchEvent(Event* event);

    // Raw input from the host. A touch that begins with an id already down replaces it
    // (cancelling the old one); moves and ends of an unknown id are ignored.
    void queueTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void queueTouch(TouchPhase phase, int id, const Vec2& location) { queueTouches(phase, {{id, location}}); }
    void queueKey(KeyCode key, bool pressed);
    // One raw touch delivered at once, with the same bookkeeping as a queued one: for input a
    // listener makes while an event is being delivered (a key that stands for a finger), so it
    // is judged in the same frame as the key.
    void dispatchTouchNow(TouchPhase phase, int id, const Vec2& location);
    // Turns the queued raw input into events and delivers them, in queue order.
    void dispatchQueued();
    size_t queuedCount() const { return queue_.size(); }
    // Ends every active touch with "cancelled" (the app going to the background) and drops
    // the queue.
    void cancelAllTouches();
    // Whether any event was delivered since the last call (a listener may have changed what
    // is on screen); clears it.
    bool takeActivity() {
        const bool was = activity_;
        activity_ = false;
        return was;
    }

private:
    struct RawEvent {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        std::vector<TouchPoint> points;
        KeyCode key = 0;
        bool pressed = false;
    };
    void dispatchRawTouch(const RawEvent& raw);
    void dispatchTouchEvent(EventTouch* event);
    void dispatchKeyboardEvent(EventKeyboard* event);
    // Listeners of `type`, in delivery order, restricted to those that may receive now.
    std::vector<EventListener*> orderedListeners(EventListener::Type type) const;
    void forgetTouch(const Touch* touch);

    RefVector<EventListener> listeners_;
    std::map<int, Touch*> activeTouches_;   // retained
    std::vector<RawEvent> queue_;
    bool activity_ = false;   // an event was delivered since takeActivity
    uint64_t nextOrder_ = 0;
};

}  // namespace eng
