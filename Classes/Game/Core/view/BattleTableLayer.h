// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The playing field on screen: the rows of the battle's table node as a stack of row views
// that scrolls with the model, the pools of tile pictures the row views borrow, the touch
// input that becomes timed touch commands, and the failure display that ends a run.
//
// The model does all judging: this view maps a touch to a row and a column and mirrors the
// model in pictures. No picture is made during play; everything a row can show is built up
// front in the pools, and row views are recycled through their shared buffer.
//
// Thread contract: main thread only (touch handlers, the scene's frame update and the action
// that ends the run all run there).

#include <functional>
#include <map>
#include <vector>

#include "Game/Core/view/BattleLayer.h"
#include "engine/base/Ref.h"

class BattleRowLayer;
class RowNode;
class TableNode;

namespace eng {
class Event;
class EventListenerTouchAllAtOnce;
class Touch;
}  // namespace eng

class BattleTableLayer : public BattleLayer {
public:
    static BattleTableLayer* create(TableNode* table);  // autoreleased
    ~BattleTableLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    using BattleLayer::bindBattleNode;
    void bindBattleNode(TableNode* table);
    void initTexture();
    void setupRow(BattleRowLayer* row);
    void removeRow(BattleRowLayer* row);
    void pushBackBlackTile(eng::Node* item);

    void touchBegan(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchMoved(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchEnd(const std::vector<eng::Touch*>& touches, eng::Event* event);
    void touchCancel(const std::vector<eng::Touch*>& touches, eng::Event* event);
    // Called after each touch event has queued its commands, so the battle can judge them at
    // once (BattleMainLayer::judgeQueuedTouches) instead of at its next frame.
    void setTouchesQueuedHook(std::function<void()> hook) { touchesQueued_ = std::move(hook); }

    void updateDisplay(float time) override;
    void setupPosition();
    void displayDead();
    void jumpOut();
    std::vector<PosTypeData> getPosTypeData();

    TableNode* getTableNode() const { return table_.get(); }
    const std::vector<BattleRowLayer*>& getRows() const { return rows_; }
    float getLastTime() const { return lastTime_; }
    eng::Node* getNotesLayer() const { return notesLayer_; }
    // Idle items of each pool, in the order the pools are built (tests look).
    enum Pool {
        kBlack,
        kLongBody,
        kLongHead,
        kTileLight,
        kHoldLight,
        kDot,
        kFinish,
        kPerfect1,
        kPerfect2,
        kGlow,
        kBig,
        kPoolCount
    };
    size_t poolSize(Pool pool) const { return pools_[pool].size(); }

    static constexpr const char* kFont = "fonts/big_noodle_titling.ttf";
    static constexpr const char* kGlowPicture = "gameImage/glow.png";   // behind a big tile's hit

private:
    BattleTableLayer() = default;
    eng::Node* takeItem(Pool pool);
    void giveBack(Pool pool, eng::Node* item);
    // Parks every row view (the views outlive this one) and forgets what they borrowed.
    void releaseRows();
    BattleRowLayer* makeRowView(RowNode* row);

    // Kept alive while the view exists: the run's ending resets the field, which drops it.
    eng::RefPtr<TableNode> table_;
    eng::Node* notesLayer_ = nullptr;
    eng::Node* tileContainer_ = nullptr;
    eng::Node* longContainer_ = nullptr;
    eng::Node* bigContainer_ = nullptr;
    std::vector<BattleRowLayer*> rows_;  // index 0 is the lowest row on screen
    std::map<int, RowNode*> touchRows_;  // by touch id; each holds a reference
    float lastTime_ = 0.0f;
    std::function<void()> touchesQueued_;
    std::vector<eng::Node*> pools_[kPoolCount];             // items are children of the containers
    eng::EventListenerTouchAllAtOnce* listener_ = nullptr;  // retained while registered
};
