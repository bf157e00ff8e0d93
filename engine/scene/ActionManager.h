// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Steps every running action once per frame (Director::drawFrame calls update after the
// scheduler). Main thread only.
//
// The manager retains each running action and its target until the action ends or is removed,
// so a node being animated outlives the frame in which its last owner let it go. Actions of one
// target are stepped in the order they were run. Adding or removing actions (also from a
// CallFunc inside the step) is safe; an action added during update() is first stepped on the
// next frame.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts `action` on `target` now. A paused target keeps the action without stepping it.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);        // the first one with this tag
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);
    // Whether an action of a target that is not paused is running (the next frame moves
    // something), and whether the last update() stepped one.
    bool hasRunningActions() const;
    bool didWork() const { return didWork_; }

    // Director::drawFrame calls this first thing: actions added between here and update()
    // (from a scheduler callback in the same frame) are started at their initial state this
    // frame and receive time from the next frame on.
    void beginFrame();

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void removeAt(Entry* entry, size_t index);
    void purge();

    std::vector<std::unique_ptr<Entry>> entries_;           // targets in order of first action
    std::unordered_map<const Node*, Entry*> byTarget_;
    uint64_t frameTag_ = 1;
    bool inFrameBeforeUpdate_ = false;
    bool updating_ = false;
    bool didWork_ = false;
};

}  // namespace eng
