// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One row of the table: its kind, the columns holding tiles, how many taps it still needs,
// what has been tapped, its height in rows, and the block of the song it plays.

#include <vector>

#include "Game/Core/model/BattleNode.h"
#include "Game/Logic/BattleTypes.h"

class BounusRowNode;
class RowTaskNode;

class RowNode : public BattleNode {
public:
    // Autoreleased. Bit k of `lattice` set = a tile in column k.
    static RowNode* create(unsigned lattice, RowType type, int touchTimes);

    virtual void setLattice(unsigned lattice) { lattice_ = lattice; }
    virtual unsigned getLattice() const { return lattice_; }
    virtual void setType(RowType type) { type_ = type; }
    virtual RowType getType() const { return type_; }
    virtual void setIsTouched(bool touched) { touched_ = touched; }
    virtual bool getIsTouched() const { return touched_; }
    virtual void setTouchTimes(int n) { touchTimes_ = n; }
    virtual int getTouchTimes() const { return touchTimes_; }
    virtual void setResultLat(int lattice) { resultLat_ = lattice; }
    virtual int getResultLat() const { return resultLat_; }
    virtual void setHeight(float h) { height_ = h; }
    virtual float getHeight() const { return height_; }

    // Index of the row's block in its section; -1 for the first playable row.
    void setMusicIndex(int index) { musicIndex_ = index; }
    int getMusicIndex() const { return musicIndex_; }
    void setTouchBeginDis(float d) { touchBeginDis_ = d; }
    float getTouchBeginDis() const { return touchBeginDis_; }
    void setTouchFinDis(float d) { touchFinDis_ = d; }
    float getTouchFinDis() const { return touchFinDis_; }
    bool getIsDebug() const { return debug_; }

    void add_bounus(BounusRowNode* bonus);
    void add_task(RowTaskNode* task);
    std::vector<BounusRowNode*> getBounus() const { return bonuses_; }
    std::vector<RowTaskNode*> getTasks() const { return tasks_; }

private:
    RowNode();

    RowType type_ = ROW_SINGLE;
    unsigned lattice_ = 0;
    int touchTimes_ = 1;
    bool touched_ = false;
    int resultLat_ = 0;
    float height_ = 1.0f;
    int musicIndex_ = 0;
    float touchBeginDis_ = -1.0f;
    float touchFinDis_ = -9999.0f;
    bool debug_ = false;
    BattleNode* bonusContainer_ = nullptr;   // children of this row; the lists below alias them
    BattleNode* taskContainer_ = nullptr;
    std::vector<BounusRowNode*> bonuses_;    // lowest first
    std::vector<RowTaskNode*> tasks_;
};
