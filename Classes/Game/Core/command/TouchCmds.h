// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Touch commands: a finger press or release, stamped with the battle time of the frame it
// arrived in, judged when it comes due. Also the two follow-up commands of the double and
// accompaniment tiles.

#include "Game/Core/command/BaseTimeCmd.h"
#include "Game/Core/model/RowNode.h"

enum TileTouchType { TILE_TOUCH_PRESS = 0, TILE_TOUCH_RELEASE = 1 };

class TouchCmd : public BaseTimeCmd {
public:
    void setTouchNode(RowNode* row) { row_ = row; }
    RowNode* getTouchNode() const { return row_.get(); }
    void setLattice(int lattice) { lattice_ = lattice; }
    int getLattice() const { return lattice_; }

protected:
    TouchCmd() = default;

private:
    eng::RefPtr<RowNode> row_;
    int lattice_ = 0;
};

class AcadeTouchCmd : public TouchCmd {
public:
    // `offset`: the touch's height inside the row above its lower edge, rows (0 for releases).
    static AcadeTouchCmd* create(float time, RowNode* row, int lattice, float offset, TileTouchType type);
    void execute() override;
    void setLength(float offset) { offset_ = offset; }
    float getLength() const { return offset_; }
    void setTouchType(TileTouchType type) { type_ = type; }
    TileTouchType getTouchType() const { return type_; }

private:
    AcadeTouchCmd() = default;
    float offset_ = 0.0f;
    TileTouchType type_ = TILE_TOUCH_PRESS;
};

// 0.2 s after the first half of a double tile: if the second half has not come, the first
// half sounds alone.
class HalfTouchCmd : public BaseTimeCmd {
public:
    static HalfTouchCmd* create(float time, RowNode* row);
    void execute() override;

private:
    HalfTouchCmd() = default;
    eng::RefPtr<RowNode> row_;
};

// Every frame while an accompaniment tile is held: sounds the marks the hold has passed.
class CheckAccompanyCmd : public BaseTimeCmd {
public:
    static CheckAccompanyCmd* create(float time, RowNode* row);
    void execute() override;
    void setRowNode(RowNode* row) { row_ = row; }
    RowNode* getRowNode() const { return row_.get(); }

private:
    CheckAccompanyCmd() = default;
    eng::RefPtr<RowNode> row_;
};

// Makes the touch commands of the table view (and of anything playing like it).
class TouchCmdFactory {
public:
    static TouchCmdFactory* getInstance();
    static void purge();
    AcadeTouchCmd* create(float time, RowNode* row, int lattice, float offset, TileTouchType type);

private:
    TouchCmdFactory() = default;
};
