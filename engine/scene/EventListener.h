// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Event listeners. Set the handler members, then register the listener with the director's
// EventDispatcher (bound to a node for scene-graph priority, or with a fixed priority).
// Listeners are reference counted; the dispatcher retains a registered listener.
// Main thread only.

#include <functional>
#include <set>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Event.h"

namespace eng {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };

    Type getType() const { return type_; }
    // A disabled listener stays registered but receives nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;     // not retained; the node's destructor unregisters the listener
    int fixedPriority_ = 0;    // 0 for scene-graph listeners
    uint64_t order_ = 0;       // registration order, breaks ties
};

// Each touch is offered to onTouchBegan; a listener that returns true claims it and then gets
// that touch's moved/ended/cancelled calls. With swallowing on, a claimed touch is not offered to
// listeners below (nor to all-at-once listeners).
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();   // autoreleased

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    bool hasClaimed(const Touch* touch) const { return claimed_.count(touch) != 0; }

private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    friend class EventDispatcher;
    bool swallow_ = false;
    std::set<const Touch*> claimed_;
};

// Receives every touch of an event together (those not swallowed by a one-by-one listener).
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();   // autoreleased

    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    Handler onTouchesBegan;
    Handler onTouchesMoved;
    Handler onTouchesEnded;
    Handler onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();   // autoreleased

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace eng
