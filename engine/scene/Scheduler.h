// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The per-frame scheduler: per-frame updates with a priority and interval timers keyed by
// (target, key). Any Ref can be a target. Main thread only.
//
// Order inside one update(dt): first the per-frame updates, lower priority value first and, for
// equal priorities, in the order they were scheduled; then the timers, in the order they were
// first scheduled.
//
// Timing is exact on the frame clock. Time is accumulated in double precision and a timer is due
// once its accumulated time is within kTimeEpsilon of its goal, so six frames of 1/60 s reach a
// 0.1 s interval on the sixth frame rather than drifting to the seventh.
// - interval 0: the timer fires on every frame, with that frame's dt.
// - interval > 0: fires once per elapsed interval and carries the remainder. When one frame's dt
//   spans several intervals the timer catches up inside that frame, firing once per interval
//   (each call receives `interval`), so a timer fires the same number of times however the time
//   is cut into frames.
// - delay > 0: the first firing comes `delay` after scheduling, the next ones every interval.
// - repeat: the number of firings after the first one (repeat 0 fires once);
//   kRepeatForever keeps it going until it is unscheduled.
// A timer or update scheduled during a frame (from a callback, or before the scheduler's turn
// in Director::drawFrame) first receives time on the next frame.
//
// The scheduler retains a target while anything is scheduled on it and releases it when the last
// timer and its update are gone, so a target cannot be destroyed under a pending timer.
// Unscheduling (even the running timer, from inside its own callback) is safe at any time.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Ref;

using SchedulerFunc = std::function<void(float dt)>;

constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max() - 1;
constexpr double kTimeEpsilon = 1e-6;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Per-frame update of `target`. Scheduling it again changes its priority and callback.
    void scheduleUpdate(Ref* target, int priority, bool paused, SchedulerFunc func);
    void unscheduleUpdate(Ref* target);
    bool isUpdateScheduled(const Ref* target) const;

    // Interval timer. Scheduling an existing (target, key) again replaces the running timer's
    // callback, interval and repeat count (counted afresh from then) but keeps the time it has
    // accumulated, so re-scheduling on every input event does not postpone it; the new delay
    // counts only while the timer has not fired yet.
    // `paused` applies when the target has nothing scheduled yet; otherwise the target keeps its
    // current paused state.
    void schedule(SchedulerFunc func, Ref* target, const std::string& key, float interval, unsigned repeat,
                  float delay, bool paused);
    // Repeats forever, no delay.
    void schedule(SchedulerFunc func, Ref* target, const std::string& key, float interval, bool paused);
    // Fires once, `delay` from now.
    void scheduleOnce(SchedulerFunc func, Ref* target, const std::string& key, float delay);

    void unschedule(const std::string& key, Ref* target);
    // Every timer and the per-frame update of `target`.
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const Ref* target) const;

    // A paused target's timers and update neither fire nor accumulate time. Pausing a target
    // with nothing scheduled has no effect (pass `paused` when scheduling instead).
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // A target whose scheduled work only keeps books, or only follows what something else
    // moves (a progress bar that follows the battle, which draws frames of its own), is quiet:
    // its per-frame update and timers still run in every frame that is stepped, but they
    // neither keep frames coming nor make one worth drawing. Call it after scheduling; it
    // lasts while the target has anything scheduled.
    void setQuiet(Ref* target, bool quiet);

    // Whether a frame stepped now could change anything: a per-frame update or a timer of a
    // target neither paused nor quiet. False lets the host sleep until input arrives.
    bool hasPendingWork() const;
    // Whether the last update() ran a per-frame update or fired a timer of a target not quiet.
    bool didWork() const { return didWork_; }

    void update(float dt);

    // Director::drawFrame calls this first thing, so that work scheduled before the
    // scheduler's turn in the same frame starts counting on the next frame.
    void beginFrame();

    // Number of live timers (tests and diagnostics).
    size_t timerCount() const;

private:
    struct Timer;
    struct UpdateEntry;
    struct TargetEntry;

    TargetEntry& entryFor(Ref* target, bool paused);
    void releaseIfEmpty(Ref* target);
    void purgeRemoved();

    std::unordered_map<const Ref*, std::unique_ptr<TargetEntry>> targets_;
    std::vector<std::shared_ptr<UpdateEntry>> updates_;   // sorted by (priority, order)
    std::vector<std::shared_ptr<Timer>> timers_;          // in order of first scheduling
    uint64_t nextOrder_ = 0;
    uint64_t frameTag_ = 1;        // names the current frame; bumped at the end of update()
    bool inFrame_ = false;         // between beginFrame() and the end of update()
    bool updating_ = false;
    bool didWork_ = false;
};

}  // namespace eng
