// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Motion and tempo commands. The table does not move by a per-frame step: between two
// commands the lowest row advances at the field's speed, and each command computes the
// positions exactly at its own time. The scroll step (AutoMoveCmd) runs when the lowest row
// has fully crossed the bottom line; a speed change rebases every distance-based deadline.

#include <functional>

#include "Game/Core/command/BaseTimeCmd.h"
#include "Game/Logic/BattleTypes.h"
#include "Game/Core/model/RowNode.h"

class AutoMoveCmd : public BaseTimeCmd {
public:
    static AutoMoveCmd* create(float time);
    void execute() override;

private:
    AutoMoveCmd() = default;
};

class SpeedCmd : public BaseTimeCmd {
public:
    static SpeedCmd* create(float time, float speed);
    void execute() override;
    void SetSpeed(float speed) { speed_ = speed; }
    float getSpeed() const { return speed_; }

private:
    SpeedCmd() = default;
    float speed_ = 0.0f;
};

class ChangeBPMCmd : public BaseTimeCmd {
public:
    static ChangeBPMCmd* create(float time, int bpm);
    void execute() override;
    int getBpm() const { return bpm_; }

    // Told of every tempo change as it takes effect, with its battle time (tools that trace a
    // battle). Null by default.
    using Listener = std::function<void(float time, int bpm)>;
    static void setListener(Listener listener);

private:
    ChangeBPMCmd() = default;
    int bpm_ = 0;
};

// Starts a background animation once the table has scrolled `length` rows past `startDis`.
class AddBGTaskCmd : public BaseTimeCmd {
public:
    static AddBGTaskCmd* create(float time, int animId, BGAnimationType type, float startDis, float length);
    void execute() override;
    float getStartDis() const { return startDis_; }
    float getLength() const { return length_; }
    int getAnimID() const { return animId_; }
    BGAnimationType getAnimType() const { return type_; }

private:
    AddBGTaskCmd() = default;
    int animId_ = 0;
    BGAnimationType type_ = BG_ANIM_BRIDGE;
    float startDis_ = 0.0f;
    float length_ = 0.0f;
};

// The deadline for pressing a long tile: its lower edge 1.5 rows past the bottom line.
class LongDeadCmd : public BaseTimeCmd {
public:
    static LongDeadCmd* create(float time, float startDis, RowNode* row);
    void execute() override;
    float getStartDis() const { return startDis_; }
    void setStartDis(float d) { startDis_ = d; }
    RowNode* getRowNode() const { return row_.get(); }
    void setRowNode(RowNode* row) { row_ = row; }

private:
    LongDeadCmd() = default;
    float startDis_ = 0.0f;
    eng::RefPtr<RowNode> row_;
};
