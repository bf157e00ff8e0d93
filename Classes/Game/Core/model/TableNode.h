// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The rows of the battle, lowest first, and the generator that turns the song's blocks into
// rows. The table always holds the same number of rows while a battle runs: whenever the
// lowest row scrolls away one new row is generated on top.
//
// Thread contract: main thread only.

#include "Game/Core/model/BattleNode.h"

class RowNode;

class TableNode : public BattleNode {
public:
    // A new, autoreleased table: the start row, the first playable row and rows + 4 song rows,
    // generated from the battle field's song.
    static TableNode* create();

    // Appends at the top.
    void add_child(BattleNode* child) override;
    // Removes the lowest row whatever the argument: rows only ever leave at the bottom.
    void remove_child(BattleNode* child) override;

    void add_startRow();
    void add_randomRow();   // the next block of the song, on top

    int getSize() const { return static_cast<int>(children_.size()); }
    RowNode* getChildByIndex(int index) const;   // null out of range
    RowNode* getLastChild() const;               // the top row, null when empty

    float getMoveDis() const { return moveDis_; }
    void setMoveDis(float d) { moveDis_ = d; }
    bool getIsMoving() const { return moving_; }
    void setIsMoving(bool moving) { moving_ = moving; }

    // The lattice of the previous generated row. Process-wide on purpose: the next battle's
    // first rows avoid the column the last one ended on.
    static unsigned getPrevLattice();
    static void setPrevLattice(unsigned lattice);

private:
    TableNode() = default;

    bool moving_ = false;
    float moveDis_ = 0.0f;   // how far the lowest row has passed the bottom line, rows
};

// Tempo of the section just entered. On the first pass through the song a section keeps its
// own tempo; afterwards every section raises the tile rate by a factor between 1.04 and about
// 1.3, less the faster the game already is. `builderCount` and `builderIndex` are those after
// the switch; `sectionBpm` is the new section's own tempo.
int getNewBPM(int bpm, float baseBeats, float newBaseBeats, int builderCount, int builderIndex, int sectionBpm);
// The same, reading the song and section from the battle field.
int getNewBPM(int bpm, float baseBeats, float newBaseBeats);
