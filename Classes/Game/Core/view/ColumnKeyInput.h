// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Column keys: a key (or controller button) bound to a column stands for a finger in that
// column. Its press becomes a touch that begins at the height of the next row still to tap, its
// release that touch's end, and both go through the event dispatcher to the table view's own
// touch listener, so a key is judged exactly like a finger: a long tile is held while the key
// is, a double row needs both of its keys.
//
// Lives in the battle scene beside the table view; it takes no input while the scene is
// paused. The touches use ids from kFirstKeyTouchId up (one per column), far above the host's
// finger ids.
//
// Thread contract: main thread only.

#include <map>

#include "engine/scene/Node.h"

class BattleTableLayer;
class RowNode;

namespace eng {
class Event;
class EventListenerKeyboard;
}  // namespace eng

class ColumnKeyInput : public eng::Node {
public:
    static constexpr int kFirstKeyTouchId = 2000000;

    // `table` is not retained: both are children of the battle scene and leave it together.
    static ColumnKeyInput* create(BattleTableLayer* table);  // autoreleased

    void onEnter() override;
    void onExit() override;

    // What a key does, for the keyboard listener and tests: true when the key plays a column.
    bool keyPressed(int column);
    bool keyReleased(int column);

    // Where a press in `column` would land now (world coordinates), or false when no row waits.
    bool targetPoint(int column, eng::Vec2& out) const;

private:
    ColumnKeyInput() = default;
    bool paused() const;

    BattleTableLayer* table_ = nullptr;
    eng::EventListenerKeyboard* listener_ = nullptr;  // retained while registered
    // Presses sent during this drawn frame, by row: their columns and count. Their touch
    // commands are judged on the next frame, so two presses in one frame must not both aim at
    // the same single tile.
    struct Pending {
        unsigned lattice = 0;
        int presses = 0;
    };
    std::map<const RowNode*, Pending> pending_;
    long pendingFrame_ = -1;  // the drawn frame pending_ belongs to
    bool deferred_[4] = {};   // the column's last press went out with the next frame
    eng::Vec2 pressedAt_[4];  // where each column's touch began (its end is given the same)
};
