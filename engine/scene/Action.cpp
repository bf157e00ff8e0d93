// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Action.h"

#include <algorithm>

#include "engine/scene/Scheduler.h"

namespace eng {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

bool ActionInterval::initWithDuration(float duration) {
    // A negative duration becomes 0, which makes the action done from the start.
    duration_ = std::max(0.f, duration);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeEpsilon >= duration_; }

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    double t = 1.0;
    // Until done, progress is the share of the duration: 0.5 s of 2 s gives 0.25. Once done it is
    // exactly 1, and a duration of 0 never reaches the division.
    if (!isDone()) t = std::clamp(elapsed_ / duration_, 0.0, 1.0);
    update(static_cast<float>(t));
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Cleared so that the same action can be run again.
    done_ = false;
}

void ActionInstant::step(float dt) {
    // `dt` plays no part: even a step of 0 completes the action.
    update(1.f);
    done_ = true;
}

}  // namespace eng
