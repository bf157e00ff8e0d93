// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/ActionManager.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace eng {

// Keeps a list of running actions for each target and steps them once per frame. entries_ owns the
// records and sets the stepping order, while byTarget_ points at the same records for lookup by
// node, so the two must change together. Removal has two phases: a slot is first marked, then
// purge() erases it, stops and releases its action and lets go of emptied targets. While update()
// runs, the purge waits until its loops are over, so callbacks can add or remove actions without
// shifting the slots being walked.
struct ActionManager::Entry {
    struct Slot {
        Action* action;     // retained
        uint64_t addedTag;  // the update() of this frame tag only starts it (dt 0)
        bool removed;
    };
    Node* target = nullptr;   // retained
    std::vector<Slot> slots;
    bool paused = false;
    bool removed = false;
};

ActionManager::ActionManager() = default;

// Entry holds raw retained pointers and has no destructor of its own, so both kinds of reference
// are given back here. Actions are released without stop().
ActionManager::~ActionManager() {
    for (auto& e : entries_) {
        for (auto& s : e->slots) s.action->release();
        e->target->release();
    }
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::beginFrame() { inFrameBeforeUpdate_ = true; }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    assert(action && target);
    // A live entry keeps its own pause state; the paused argument is not applied to it.
    Entry* e = find(target);
    if (!e || e->removed) {
        if (e) {
            // An entry emptied during this update and not yet purged: bring it back.
            e->removed = false;
            e->paused = paused;
        } else {
            auto owned = std::make_unique<Entry>();
            e = owned.get();
            e->target = target;
            e->paused = paused;
            target->retain();
            entries_.push_back(std::move(owned));
            byTarget_[target] = e;
        }
    }
#ifndef NDEBUG
    for (const auto& s : e->slots) assert((s.removed || s.action != action) && "action is already running");
#endif
    action->retain();
    // Tag 0 never matches, because frameTag_ starts at 1. If frameTag_ is 7, an action added
    // between beginFrame() and update() gets tag 7 and is stepped with dt 0 in that update, then
    // with the full dt in update 8. One added between frames gets 0 and receives the full dt at
    // once.
    const uint64_t tag = (updating_ || inFrameBeforeUpdate_) ? frameTag_ : 0;
    e->slots.push_back({action, tag, false});
    action->startWithTarget(target);
}

// Outside update() this purges at once, which can erase the slot and destroy the entry itself.
// Callers must therefore leave their loops right after the call, as both do.
void ActionManager::removeAt(Entry* e, size_t index) {
    auto& s = e->slots[index];
    if (s.removed) return;
    s.removed = true;
    if (!updating_) purge();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& e : entries_) {
        for (size_t i = 0; i < e->slots.size(); ++i) {
            if (e->slots[i].action == action && !e->slots[i].removed) {
                removeAt(e.get(), i);
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->slots.size(); ++i) {
        if (!e->slots[i].removed && e->slots[i].action->getTag() == tag) {
            removeAt(e, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    // Marks all matches first and purges once, since a purge inside the loop would erase from the
    // vector being walked.
    for (auto& s : e->slots)
        if (s.action->getTag() == tag) s.removed = true;
    if (!updating_) purge();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& s : e->slots) s.removed = true;
    if (!updating_) purge();
}

void ActionManager::removeAllActions() {
    for (auto& e : entries_)
        for (auto& s : e->slots) s.removed = true;
    if (!updating_) purge();
}

// The returned action is borrowed: the manager's reference ends with the purge after its removal.
Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (auto& s : e->slots)
        if (!s.removed && s.action->getTag() == tag) return s.action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(std::count_if(e->slots.begin(), e->slots.end(), [](const auto& s) { return !s.removed; }));
}

// The pause flag lives in the entry, so pausing a target without actions has no effect, and the
// flag is lost when the last action is purged.
void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* e = find(target);
    return e && e->paused;
}

// Stops and releases removed actions, and lets go of targets with no actions left. The target is
// autoreleased so that a node whose last action removed it from the tree survives to the end of
// the frame.
void ActionManager::purge() {
    // The tables are brought up to date before any stop() runs. A stop() that calls back into the
    // manager then finds no half-removed slots, and the local lists are not touched by a nested
    // purge.
    std::vector<Action*> dropped;
    for (auto& e : entries_) {
        auto& slots = e->slots;
        for (auto& s : slots)
            if (s.removed) dropped.push_back(s.action);
        std::erase_if(slots, [](const auto& s) { return s.removed; });
        if (slots.empty()) e->removed = true;
    }
    std::vector<Node*> released;
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
        if (!e->removed) return false;
        byTarget_.erase(e->target);
        released.push_back(e->target);
        return true;
    });
    // Actions are stopped before their targets are given up, because a stop() may still write to
    // the node, as Blink does to restore visibility.
    for (Action* a : dropped) {
        if (a->getTarget()) a->stop();
        a->release();
    }
    for (Node* n : released) n->autorelease();
}

bool ActionManager::hasRunningActions() const {
    for (const auto& e : entries_) {
        if (e->paused || e->removed) continue;
        for (const auto& s : e->slots)
            if (!s.removed && !s.action->isResting()) return true;
    }
    return false;
}

void ActionManager::update(float dt) {
    const uint64_t tag = frameTag_;
    updating_ = true;
    didWork_ = false;
    // Index loops: entries and slots appended during the loop are skipped (new entries by
    // count, new slots by their tag).
    const size_t entryCount = entries_.size();
    for (size_t ei = 0; ei < entryCount; ++ei) {
        // This pointer stays valid even if a step adds a target and entries_ reallocates: entries
        // live on the heap, and none is destroyed while updating_ is set.
        Entry* e = entries_[ei].get();
        if (e->paused || e->removed) continue;
        const size_t slotCount = e->slots.size();
        for (size_t si = 0; si < slotCount; ++si) {
            // Re-read each time: a step may append to the vector.
            if (e->slots[si].removed) continue;
            Action* action = e->slots[si].action;
            const bool fresh = e->slots[si].addedTag == tag;
            if (fresh) e->slots[si].addedTag = 0;
            if (!action->isResting()) didWork_ = true;
            action->step(fresh ? 0.f : dt);
            // A finished action is only marked here; its stop() comes from the purge at the end.
            if (!e->slots[si].removed && action->isDone()) e->slots[si].removed = true;
            if (e->paused) break;   // the step paused its own target
        }
    }
    // Must be cleared before purge(), so that removals made from a stop() are purged at once
    // instead of waiting for another update.
    updating_ = false;
    inFrameBeforeUpdate_ = false;
    ++frameTag_;
    purge();
}

}  // namespace eng
