// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Input events: touches (in design points, origin at the lower left) and key events.
// Main thread only.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Node;

// Key codes delivered with key events (the platform's numbering).
using KeyCode = int;
constexpr KeyCode kKeyBack = 6;
constexpr KeyCode kKeyMenu = 18;
constexpr KeyCode kKeyHome = 21;

// One finger. The dispatcher keeps one Touch per active id from "began" to "ended/cancelled"
// and updates it in place, so a listener can keep the pointer for the life of the touch.
class Touch : public Ref {
public:
    Touch() = default;
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previousLocation_; }
    Vec2 getStartLocation() const { return startLocation_; }
    Vec2 getDelta() const { return location_ - previousLocation_; }

    // Used by the dispatcher (and tests building touches by hand).
    void setTouchInfo(int id, const Vec2& location) {
        id_ = id;
        previousLocation_ = location_ = startLocation_ = location;
    }
    void moveTo(const Vec2& location) {
        previousLocation_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previousLocation_;
    Vec2 startLocation_;
};

class Event {
public:
    enum class Type { Touch, Keyboard };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    // Stops delivery to the listeners after the current one.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventTouch : public Event {
public:
    EventTouch(TouchPhase phase, std::vector<Touch*> touches)
        : Event(Type::Touch), phase_(phase), touches_(std::move(touches)) {}
    TouchPhase getPhase() const { return phase_; }
    const std::vector<Touch*>& getTouches() const { return touches_; }

private:
    TouchPhase phase_;
    std::vector<Touch*> touches_;
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::Keyboard), key_(key), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode key_;
    bool pressed_;
};

}  // namespace eng
