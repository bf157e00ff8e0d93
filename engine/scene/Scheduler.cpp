// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/base/Ref.h"

namespace eng {

// Runs per-frame callbacks and timers for reference-counted targets. The map targets_ finds a
// target's records and holds its pause and quiet state, while updates_ and timers_ hold the same
// shared records in firing order. Unscheduling flags a record as removed and drops it from the map
// at once; purgeRemoved() clears it from the ordered lists, but only outside update(). Since
// update() walks copies of those lists, changes made by callbacks do not disturb the loops. Each
// map entry stands for one retain on its target.
struct Scheduler::Timer {
    Ref* target = nullptr;
    std::string key;
    SchedulerFunc func;
    double interval = 0.0;
    double delay = 0.0;
    unsigned repeat = 0;
    unsigned fired = 0;
    double elapsed = 0.0;
    // True only until the delayed first firing; from then on the interval alone decides when the
    // timer is due.
    bool useDelay = false;
    bool removed = false;
    uint64_t generation = 0;   // bumped on replacement, so a callback that re-schedules its own
                               // key is not then counted against the old repeat
    uint64_t addedTag = 0;     // skipped by the update of the frame it was added in
    bool forever() const { return repeat == kRepeatForever; }
};

struct Scheduler::UpdateEntry {
    Ref* target = nullptr;
    int priority = 0;
    uint64_t order = 0;
    SchedulerFunc func;
    bool removed = false;
    uint64_t addedTag = 0;
};

struct Scheduler::TargetEntry {
    bool paused = false;
    bool quiet = false;
    std::shared_ptr<UpdateEntry> update;
    std::unordered_map<std::string, std::shared_ptr<Timer>> timers;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    // Targets are released directly here: the pool may already be gone at process exit.
    for (auto& [target, entry] : targets_) const_cast<Ref*>(target)->release();
}

// Only creating an entry retains the target and applies `paused`; an existing entry is returned
// unchanged, so the target is retained once however much is scheduled on it.
Scheduler::TargetEntry& Scheduler::entryFor(Ref* target, bool paused) {
    assert(target && "a scheduler target is required");
    auto it = targets_.find(target);
    if (it != targets_.end()) return *it->second;
    target->retain();
    auto entry = std::make_unique<TargetEntry>();
    entry->paused = paused;
    TargetEntry& ref = *entry;
    targets_.emplace(target, std::move(entry));
    return ref;
}

// Ends the retain taken in entryFor() once neither an update nor a timer is left. Erasing the
// entry invalidates the callers' iterators, so they call this last.
void Scheduler::releaseIfEmpty(Ref* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    if (it->second->update || !it->second->timers.empty()) return;
    targets_.erase(it);
    // Autoreleased, not released: the last timer of a target is often unscheduled from that
    // target's own callback, which must not return into a deleted object.
    target->autorelease();
}

void Scheduler::beginFrame() { inFrame_ = true; }

// --- per-frame updates ---------------------------------------------------------------------

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused, SchedulerFunc func) {
    TargetEntry& entry = entryFor(target, paused);
    uint64_t order = nextOrder_++;
    if (entry.update) {
        // Keeping the old order number lets a re-scheduled update hold its place among those of
        // equal priority.
        order = entry.update->order;
        // The old record is still in updates_ and perhaps in a running snapshot; the flag makes
        // both drop or skip it.
        entry.update->removed = true;
    }
    auto u = std::make_shared<UpdateEntry>();
    u->target = target;
    u->priority = priority;
    u->order = order;
    u->func = std::move(func);
    // Tag 0 never matches a frame, as frameTag_ starts at 1 and grows. Work added while frame 5 is
    // open gets tag 5, is skipped by that update, and runs once the tag is 6.
    u->addedTag = inFrame_ ? frameTag_ : 0;
    entry.update = u;
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), u, [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    updates_.insert(pos, u);
    purgeRemoved();
}

void Scheduler::unscheduleUpdate(Ref* target) {
    auto it = targets_.find(target);
    if (it == targets_.end() || !it->second->update) return;
    it->second->update->removed = true;
    it->second->update.reset();
    purgeRemoved();
    releaseIfEmpty(target);
}

bool Scheduler::isUpdateScheduled(const Ref* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second->update != nullptr;
}

// --- timers --------------------------------------------------------------------------------

void Scheduler::schedule(SchedulerFunc func, Ref* target, const std::string& key, float interval,
                         unsigned repeat, float delay, bool paused) {
    TargetEntry& entry = entryFor(target, paused);
    auto it = entry.timers.find(key);
    // Replacing in place keeps the elapsed time, the position in timers_ and the original
    // addedTag.
    if (it != entry.timers.end()) {
        Timer& t = *it->second;
        t.func = std::move(func);
        t.interval = std::max(0.f, interval);
        t.repeat = repeat;
        t.fired = 0;
        if (t.useDelay) t.delay = std::max(0.f, delay);
        ++t.generation;
        return;
    }
    auto t = std::make_shared<Timer>();
    t->target = target;
    t->key = key;
    t->func = std::move(func);
    t->interval = std::max(0.f, interval);
    t->delay = std::max(0.f, delay);
    t->useDelay = delay > 0.f;
    t->repeat = repeat;
    t->addedTag = inFrame_ ? frameTag_ : 0;
    entry.timers.emplace(key, t);
    timers_.push_back(t);
}

void Scheduler::schedule(SchedulerFunc func, Ref* target, const std::string& key, float interval, bool paused) {
    schedule(std::move(func), target, key, interval, kRepeatForever, 0.f, paused);
}

// With interval 0 and repeat 0 the first firing is also the last. If the target already has an
// entry, its paused state stays as it is.
void Scheduler::scheduleOnce(SchedulerFunc func, Ref* target, const std::string& key, float delay) {
    schedule(std::move(func), target, key, 0.f, 0, delay, false);
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    auto t = it->second->timers.find(key);
    if (t == it->second->timers.end()) return;
    // Flag before erasing: timers_ and any running snapshot still share this record and learn of
    // the removal only through the flag.
    t->second->removed = true;
    it->second->timers.erase(t);
    purgeRemoved();
    releaseIfEmpty(target);
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    for (auto& [key, t] : it->second->timers) t->removed = true;
    it->second->timers.clear();
    if (it->second->update) {
        it->second->update->removed = true;
        it->second->update.reset();
    }
    purgeRemoved();
    releaseIfEmpty(target);
}

void Scheduler::unscheduleAll() {
    // The targets are copied out first because unscheduleAllForTarget() erases entries from
    // targets_, which would break a loop over the map itself.
    std::vector<Ref*> all;
    all.reserve(targets_.size());
    for (auto& [target, entry] : targets_) all.push_back(const_cast<Ref*>(target));
    for (Ref* target : all) unscheduleAllForTarget(target);
}

bool Scheduler::isScheduled(const std::string& key, const Ref* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second->timers.count(key) != 0;
}

// Counts through the map, since timers_ can still hold removed timers during an update.
size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (auto& [target, entry] : targets_) n += entry->timers.size();
    return n;
}

// --- pause ---------------------------------------------------------------------------------

void Scheduler::pauseTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second->paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second->paused = false;
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second->paused;
}

void Scheduler::setQuiet(Ref* target, bool quiet) {
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second->quiet = quiet;
}

// A timer still waiting out a long delay counts as pending too, not just one that is due.
bool Scheduler::hasPendingWork() const {
    for (const auto& [target, entry] : targets_) {
        if (entry->paused || entry->quiet) continue;
        if (entry->update && !entry->update->removed) return true;
        for (const auto& [key, t] : entry->timers)
            if (!t->removed) return true;
    }
    return false;
}

// --- the frame -----------------------------------------------------------------------------

void Scheduler::purgeRemoved() {
    if (updating_) return;   // the snapshot loops in update() still hold the removed ones
    std::erase_if(updates_, [](const auto& u) { return u->removed; });
    std::erase_if(timers_, [](const auto& t) { return t->removed; });
}

void Scheduler::update(float dt) {
    const uint64_t tag = frameTag_;
    updating_ = true;
    // Set here as well, so work scheduled by callbacks is tagged even when beginFrame() was not
    // called.
    inFrame_ = true;
    // A target without an entry counts as paused here, unlike in isTargetPaused(), so its leftover
    // records are skipped.
    auto paused = [this](const Ref* target) {
        auto it = targets_.find(target);
        return it == targets_.end() || it->second->paused;
    };

    // Snapshots: what is scheduled from inside a callback waits for the next frame.
    didWork_ = false;
    auto quiet = [this](const Ref* target) {
        auto it = targets_.find(target);
        return it != targets_.end() && it->second->quiet;
    };
    const auto updates = updates_;
    for (const auto& u : updates) {
        // Checked at each record's turn, so an earlier callback can still cancel or pause a later
        // one in the same frame.
        if (u->removed || u->addedTag == tag || paused(u->target)) continue;
        // Asked before the callback, which may unschedule the target and lose its quiet mark.
        if (!quiet(u->target)) didWork_ = true;
        u->func(dt);
    }

    const auto timers = timers_;
    for (const auto& tp : timers) {
        Timer& t = *tp;
        if (t.removed || t.addedTag == tag || paused(t.target)) continue;
        t.elapsed += dt;
        const uint64_t generation = t.generation;
        // Runs the callback once; false when the timer must not fire again this frame.
        auto fire = [&](double arg) {
            if (!quiet(t.target)) didWork_ = true;
            ++t.fired;
            // With repeat 2, fired reaches 3 on the third call and 3 > 2 makes it the last.
            // Decided before the callback, which may reset the count by re-scheduling.
            const bool last = !t.forever() && t.fired > t.repeat;
            t.func(static_cast<float>(arg));
            if (t.removed || t.generation != generation) return false;
            if (last) {
                // The snapshot keeps this timer, and so the key passed by reference, alive while
                // its record is erased.
                unschedule(t.key, t.target);
                return false;
            }
            return true;
        };
        if (t.useDelay) {
            if (t.elapsed + kTimeEpsilon < t.delay) continue;
            // The surplus counts toward the interval: with delay 0.5, interval 0.2 and 0.95
            // elapsed, 0.45 is left, so the loop below fires twice more and keeps 0.05.
            t.elapsed -= t.delay;
            t.useDelay = false;
            if (!fire(t.delay)) continue;
            // An interval of 0 must not reach the loop below, where subtracting it would never
            // bring the elapsed time down.
            if (t.interval <= 0.0) {
                t.elapsed = 0.0;
                continue;
            }
        } else if (t.interval <= 0.0) {
            t.elapsed = 0.0;
            fire(dt);
            continue;
        }
        // With interval 0.1 and 0.35 elapsed this fires three times and carries 0.05. It stops
        // early if the callback removes or replaces the timer.
        while (t.elapsed + kTimeEpsilon >= t.interval) {
            t.elapsed -= t.interval;
            if (!fire(t.interval)) break;
        }
    }

    // Must be cleared before purgeRemoved(), which does nothing while it is set.
    updating_ = false;
    inFrame_ = false;
    ++frameTag_;
    purgeRemoved();
}

}  // namespace eng
