// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace eng {

namespace {

// Implements the concrete actions, which turn a progress value t from 0 to 1 into changes of a
// node. Each create() stores only the description; startWithTarget() samples the node's state, and
// update() computes from that sample rather than from the previous frame, so rounding does not
// build up and an action can be started again. Sequence, Spawn and Repeat map their own t to a
// time and drive their children through startWithTarget(), update() and stop(), in that order.
// RepeatForever has no end and so works on step() instead.
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Rounds to the nearest value: 255 to 0 at t 0.5 gives 127.5, stored as 128. The clamp matters
// when t leaves 0..1: 0 to 255 at t 1.2 gives 306, which would wrap to 50 in a byte but is held at
// 255.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

// --- move ----------------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}
MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void MoveBy::update(float t) {
    // The position is set from start_, not added to the current one, so anything else that moves
    // the node during the action is overwritten at the next update.
    if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}
MoveTo* MoveTo::clone() const { return create(duration_, end_); }
void MoveTo::startWithTarget(Node* target) {
    // The base call must come first because it fills start_. From x 10 to an end of x 30, delta_
    // becomes 20, and the inherited update() does the rest. end_ is left alone, so a restart from
    // another position measures a new delta_.
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

// --- scale ---------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}
ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}
void ScaleTo::update(float t) {
    if (!target_) return;
    // The end values are written exactly, so a ScaleTo 1.0 really ends at 1.0.
    target_->setScaleX(t >= 1.f ? startX_ + deltaX_ : startX_ + deltaX_ * t);
    target_->setScaleY(t >= 1.f ? startY_ + deltaY_ : startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration);
    a->endX_ = scaleX;   // factors, turned into end values when started
    a->endY_ = scaleY;
    return autoreleased(a);
}
ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }
// The reverse uses reciprocal factors: 4 becomes 0.25. A factor of 0 has no reciprocal and stays
// 0, which avoids a division by zero.
ScaleBy* ScaleBy::reverse() const {
    return create(duration_, endX_ != 0.f ? 1.f / endX_ : 0.f, endY_ != 0.f ? 1.f / endY_ : 0.f);
}
// Calls ActionInterval directly, because ScaleTo's version would read the factors as absolute end
// values. With scale 4 and factor 0.5 the delta is 4 * 0.5 - 4 = -2, so the action ends at 2.
// endX_ and endY_ remain factors, which clone(), reverse() and a restart rely on.
void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

// --- fades and tint ------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->to_ = opacity;
    return autoreleased(a);
}
FadeTo* FadeTo::clone() const { return create(duration_, to_); }
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // FadeIn and FadeOut use this too, so they begin at the node's current opacity: a FadeIn on a
    // node at 100 runs from 100 to 255, without first dropping to 0.
    from_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->to_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(duration_); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->to_ = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->to_ = Color3B(r, g, b);
    return autoreleased(a);
}
TintTo* TintTo::clone() const { return create(duration_, to_); }
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    // Each channel is interpolated and rounded on its own.
    target_->setColor(Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)));
}

// --- blink ---------------------------------------------------------------------------------

Blink* Blink::create(float duration, int times) {
    auto* a = new Blink();
    a->initWithDuration(duration);
    // At least one blink, since update() divides by times_.
    a->times_ = std::max(1, times);
    return autoreleased(a);
}
Blink* Blink::clone() const { return create(duration_, times_); }
Blink* Blink::reverse() const { return clone(); }
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}
void Blink::update(float t) {
    if (!target_) return;
    // The end needs its own case: at t 1 the remainder below would be about 0, which means hidden.
    if (t >= 1.f) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink is one period: hidden for its first half, shown for the second.
    const float slice = 1.f / static_cast<float>(times_);
    // With two blinks slice is 0.5: t 0.1 gives phase 0.1 and hides the node, t 0.3 shows it, and
    // t 0.6 gives phase 0.1 again and hides it.
    const float phase = std::fmod(t, slice);
    target_->setVisible(phase > slice / 2.f);
}
void Blink::stop() {
    // Covers a blink cut short in its hidden half. The visibility is written while target_ is
    // still at hand, before the base class stops.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

// --- Bézier --------------------------------------------------------------------------------

namespace {
// Cubic Bernstein form for one axis: the result is a at t 0 and d at t 1, while b and c only pull
// the curve. For 0, 0, 100, 100 at t 0.5 it gives 0.375 * 100 + 0.125 * 100 = 50.
float bezierAt(float a, float b, float c, float d, float t) {
    const float u = 1.f - t;
    return u * u * u * a + 3.f * t * u * u * b + 3.f * t * t * u * c + t * t * t * d;
}
}  // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* a = new BezierBy();
    a->initWithDuration(duration);
    a->config_ = config;
    return autoreleased(a);
}
BezierBy* BezierBy::clone() const { return create(duration_, config_); }
BezierBy* BezierBy::reverse() const {
    // The same curve walked backwards, relative to its end point.
    BezierConfig r;
    // The control points swap places, and each is measured from the old end. With x values 10, 40
    // and end 100, the reverse has -60, -90 and end -100.
    r.controlPoint1 = config_.controlPoint2 - config_.endPosition;
    r.controlPoint2 = config_.controlPoint1 - config_.endPosition;
    r.endPosition = -config_.endPosition;
    return create(duration_, r);
}
void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}
void BezierBy::update(float t) {
    if (!target_) return;
    // The first point is 0 because the curve is relative; start_ is added afterwards.
    const float x = bezierAt(0.f, config_.controlPoint1.x, config_.controlPoint2.x, config_.endPosition.x, t);
    const float y = bezierAt(0.f, config_.controlPoint1.y, config_.controlPoint2.y, config_.endPosition.y, t);
    target_->setPosition(start_ + Vec2(x, y));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = new BezierTo();
    a->initWithDuration(duration);
    a->absolute_ = config;
    return autoreleased(a);
}
BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }
void BezierTo::startWithTarget(Node* target) {
    // start_ must be set by the base call before the points are made relative to it. From x 50, an
    // absolute point at x 80 becomes 30. absolute_ is kept unchanged so that clone() and a later
    // start from elsewhere still have the original points.
    BezierBy::startWithTarget(target);
    config_.controlPoint1 = absolute_.controlPoint1 - start_;
    config_.controlPoint2 = absolute_.controlPoint2 - start_;
    config_.endPosition = absolute_.endPosition - start_;
}

// --- delay and instants --------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(duration_); }
// A wait reversed is the same wait, which lets a Sequence containing delays be reversed.
DelayTime* DelayTime::reverse() const { return create(duration_); }

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = new CallFunc();
    a->func_ = std::move(func);
    return autoreleased(a);
}
// The clone gets a copy of the function, including whatever it captured by value.
CallFunc* CallFunc::clone() const { return create(func_); }
void CallFunc::update(float t) {
    // An empty function is skipped, since calling an empty std::function throws.
    if (func_) func_();
}

Show* Show::create() { return autoreleased(new Show()); }
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float t) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float t) {
    if (target_) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }
RemoveSelf* RemoveSelf::clone() const { return create(); }
void RemoveSelf::update(float t) {
    // When run through ActionManager, the node outlives this call even if its parent held the last
    // other reference, because the manager retains the target and later autoreleases it.
    if (target_) target_->removeFromParentAndCleanup(true);
}

// --- sequence ------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return nullptr;
    auto* s = new Sequence();
    double total = 0.0;
    for (FiniteTimeAction* a : actions) {
        if (!a) {
            // Not autoreleased yet, so the half-built sequence can be deleted directly.
            delete s;
            return nullptr;
        }
        s->actions_.pushBack(a);
        total += a->getDuration();
        // Durations 1, 0 and 2 give ends 1, 1 and 3; an instant child shares the end of the one
        // before it. The sums are kept in double so that long sequences lose little precision.
        s->ends_.push_back(total);
    }
    s->initWithDuration(static_cast<float>(total));
    return autoreleased(s);
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : actions_) copies.push_back(a->clone());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started here. Each one starts in update() when its turn comes, so that a MoveTo,
    // for example, samples the position its predecessor left behind.
    current_ = 0;
    started_ = false;
}

void Sequence::stop() {
    // Only the current child can still be running: earlier ones were stopped as they finished, and
    // later ones have not been started.
    if (started_ && current_ < actions_.size()) actions_[current_]->stop();
    started_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // duration_ is the total rounded to float and may fall just short of the last end, so the
    // final update takes the exact sum and every remaining child finishes.
    const double time = t >= 1.f ? ends_.back() : static_cast<double>(t) * duration_;
    // One call may finish several children. With ends 1, 1 and 3 and a time of 1.5, the first
    // child gets update(1), the instant one runs, and the third gets (1.5 - 1) / 2 = 0.25.
    // current_ never moves back here, so t must not run backwards. target_ is checked before each
    // child, so none is started once it is null.
    while (current_ < actions_.size() && target_) {
        FiniteTimeAction* child = actions_[current_];
        if (!started_) {
            child->startWithTarget(target_);
            started_ = true;
        }
        const double start = current_ == 0 ? 0.0 : ends_[current_ - 1];
        if (time + kTimeEpsilon >= ends_[current_]) {
            child->update(1.f);
            child->stop();
            started_ = false;
            ++current_;
            continue;
        }
        const double d = child->getDuration();
        // The tolerance can finish the previous child slightly before its end, which makes time -
        // start a little negative; the clamp turns that into 0.
        child->update(static_cast<float>(std::clamp((time - start) / d, 0.0, 1.0)));
        break;
    }
}

// --- spawn ---------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return nullptr;
    auto* s = new Spawn();
    float longest = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) {
            delete s;
            return nullptr;
        }
        s->actions_.pushBack(a);
        longest = std::max(longest, a->getDuration());
    }
    s->initWithDuration(longest);
    return autoreleased(s);
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : actions_) copies.push_back(a->clone());
    return create(copies);
}

// The order is kept, unlike in Sequence, because the children all start together. One child
// without a reverse makes the whole result null.
Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* a : actions_) {
        FiniteTimeAction* r = a->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // All children sample the target now, before any of them has changed it. They are updated in
    // list order, so two MoveBy children do not add up: both write a position from the same start,
    // and the later one wins.
    for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // Children of 2 and 4 seconds at t 0.25 have a time of 1 and get 0.5 and 0.25. At t 0.5 the
    // first one finishes, is stopped, and is skipped from then on.
    const double time = static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        const double d = a->getDuration();
        // A zero-length child counts as done on the first update, so the division below only sees
        // a positive d. At t 1 every child is done, whatever rounding did to the time.
        const bool done = t >= 1.f || time + kTimeEpsilon >= d;
        a->update(done ? 1.f : static_cast<float>(time / d));
        if (done) {
            a->stop();
            finished_[i] = true;
        }
    }
}

// --- repeat --------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    // Zero rounds are refused instead of making an action that does nothing.
    if (!action || times == 0) return nullptr;
    auto* r = new Repeat();
    r->inner_ = action;
    r->times_ = times;
    r->initWithDuration(action->getDuration() * static_cast<float>(times));
    return autoreleased(r);
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    // Between rounds the inner action has already been stopped by update(), so it is stopped here
    // only in mid-round.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const double d = inner_->getDuration();
    // As in Sequence, the last update uses the unrounded total so that the final round is not
    // missed.
    const double time = t >= 1.f ? d * times_ : static_cast<double>(t) * duration_;
    // With an inner duration of 2 and three rounds, t 0.75 gives time 4.5: rounds one and two
    // finish, and the third is updated with 0.5 / 2 = 0.25. Each round calls startWithTarget()
    // again, so a MoveBy continues from where the last one ended.
    while (completed_ < times_ && target_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        const double local = time - d * completed_;
        // A zero-length inner action finishes at once in each pass, so all its rounds run within
        // the first update.
        if (d <= 0.0 || local + kTimeEpsilon >= d) {
            inner_->update(1.f);
            inner_->stop();
            innerRunning_ = false;
            ++completed_;
            continue;
        }
        inner_->update(static_cast<float>(std::clamp(local / d, 0.0, 1.0)));
        break;
    }
}

// --- repeat forever ------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever();
    // The result is an Action but not a FiniteTimeAction, so it cannot be a child of Sequence,
    // Spawn or Repeat.
    r->inner_ = action;
    return autoreleased(r);
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // The inner action is stopped unconditionally, because it is started together with this one
    // and restarted at the end of each round.
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    while (target_ && inner_->isDone()) {
        // The overshoot is read before the restart, while the elapsed time still belongs to the
        // finished round. If a round of 1 second ends with 1.3 elapsed, the next is stepped with
        // 0.3 at once, so the rhythm does not drift with the frame rate. With a long frame the
        // loop goes through several rounds.
        const double over = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target_);
        // A zero-length round would loop forever inside one frame: run it once per frame.
        if (inner_->getDuration() <= kTimeEpsilon) break;
        inner_->step(static_cast<float>(std::max(0.0, over)));
    }
}

}  // namespace eng
