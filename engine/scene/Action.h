// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Actions: timed changes of a node, stepped by the ActionManager once per frame.
//
// Timing is exact on the frame clock: an action of duration d reaches its end state on the
// frame where its accumulated time reaches d (within kTimeEpsilon), and compositions carry the
// overshoot: in a Sequence the next action starts with the time the previous one did not use.
// An action that is run during a frame, before the action manager's turn, receives no time
// from that frame (see ActionManager::beginFrame).
//
// An action runs on one target at a time; to run the same motion on two nodes, clone() it.
// Main thread only.

#include <string>

#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy in its initial state, autoreleased.
    virtual Action* clone() const = 0;
    // The reverse motion, autoreleased, or nullptr where a reverse has no meaning (absolute
    // targets such as MoveTo, CallFunc).
    virtual Action* reverse() const { return nullptr; }

    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed; the target stays where the action left it.
    virtual void stop();
    virtual bool isDone() const = 0;
    // A running action that moves nothing for now (a timeline that stopped playing and stays
    // on its node): its steps neither keep frames coming nor make one worth drawing.
    virtual bool isResting() const { return false; }
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    // Applies progress t in [0, 1] (1 is the end state).
    virtual void update(float t) = 0;

    Node* getTarget() const { return target_; }
    // The node the action was first started on (kept for reverse-in-place compositions).
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;          // not retained: the ActionManager retains the target
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float duration_ = 0.f;
};

// Progress over a duration; subclasses implement update(t).
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    double elapsed_ = 0.0;
};

// Happens at once: the first step applies update(1) and the action is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(float dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

private:
    bool done_ = false;
};

}  // namespace eng
