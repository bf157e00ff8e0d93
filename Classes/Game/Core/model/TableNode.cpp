// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/model/TableNode.h"

#include <cassert>
#include <vector>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "engine/base/Random.h"

namespace {

// Builds the scrolling table and fills it from the battle field's song. A new table gets a start
// row, an unscored first row and then song rows; each song row takes its type, columns and height
// from the field's current block, after which the field's index moves on by one. The column drawn
// is remembered in this process-wide variable, so that the next single tile lands elsewhere. The
// tempo for a newly entered section is worked out separately at the end.
unsigned gPrevLattice = 1;

unsigned allColumns(int columns) { return (1u << columns) - 1u; }

// One of the other columns than the previous row's, uniformly; after a double row, one of
// the two columns it left free.
unsigned nextSingleLattice(int columns) {
    // 5 is columns 0 and 2, so 2 and 8 are the free ones; 10 is the reverse. Both cases assume a
    // table of four columns.
    if (gPrevLattice == 5) return (eng::random() % 2 == 0) ? 2u : 8u;
    if (gPrevLattice == 10) return (eng::random() % 2 == 0) ? 1u : 4u;
    // Draws from one column fewer and shifts past the previous one. With 4 columns and previous 2,
    // the draws 1, 2 and 4 become 1, 4 and 8. At least two columns are needed, or the modulus is
    // zero.
    unsigned lattice = 1u << (eng::random() % (columns - 1));
    if (lattice >= gPrevLattice) lattice <<= 1;
    return lattice;
}

}  // namespace

unsigned TableNode::getPrevLattice() { return gPrevLattice; }
void TableNode::setPrevLattice(unsigned lattice) { gPrevLattice = lattice; }

TableNode* TableNode::create() {
    auto* table = new TableNode();
    table->autorelease();
    BattleField* field = BattleField::getInstance();
    table->add_startRow();
    // The first playable row plays and scores nothing; it only starts the scrolling. It stays
    // off the rightmost column and leaves the generator's memory alone.
    RowNode* first = RowNode::create(1u << (eng::random() % (field->getColumn() - 1)), ROW_SINGLE, 1);
    first->setMusicIndex(-1);
    table->add_child(first);
    for (int i = 0; i < field->getRow() + 4; ++i) table->add_randomRow();
    return table;
}

void TableNode::add_child(BattleNode* child) { BattleNode::add_child(child); }

void TableNode::remove_child(BattleNode*) {
    if (children_.empty()) return;
    // The argument is ignored and the indices of the remaining rows drop by one. The parent is
    // cleared before the release, which may destroy the row.
    BattleNode* lowest = children_.front();
    children_.erase(children_.begin());
    lowest->setParent(nullptr);
    lowest->release();
}

RowNode* TableNode::getChildByIndex(int index) const {
    if (index < 0 || index >= getSize()) return nullptr;
    return static_cast<RowNode*>(children_[static_cast<size_t>(index)]);
}

RowNode* TableNode::getLastChild() const {
    return children_.empty() ? nullptr : static_cast<RowNode*>(children_.back());
}

void TableNode::add_startRow() {
    RowNode* row = RowNode::create(allColumns(BattleField::getInstance()->getColumn()), ROW_BLANK, 1);
    row->setIsTouched(true);
    add_child(row);
}

void TableNode::add_randomRow() {
    BattleField* field = BattleField::getInstance();
    // Everything about the block is read before setCurIndex moves the field on, so that all values
    // describe the same block.
    const int index = field->getCurIndex();
    const int musicIndex = field->getRealIndex();
    KMusicBlock* block = field->getBlockByCurIndex();
    const float beats = field->getBeatsByCurIndex();
    const int columns = field->getColumn();

    // Drawn for every row, even one whose columns are replaced below, and before gPrevLattice is
    // overwritten.
    const unsigned lattice = nextSingleLattice(columns);
    RowNode* row = RowNode::create(lattice, ROW_SINGLE, 1);
    row->setHeight(1.0f);
    unsigned prev = lattice;

    // Double rows take the pair of columns that does not contain the previous tile.
    const unsigned doubleLattice = (gPrevLattice & 5u) ? 10u : 5u;
    // Height is the block's time in tiles: with beats 1, a block time of 48 gives 48 / 32 = 1.5
    // rows.
    const float height = block ? static_cast<float>(block->GetBlockTime()) / (beats * 32) : 1.0f;
    KMusicMark* mark = block ? block->GetMark() : nullptr;
    if (!block) {
        // Only a song without blocks gets here; setupData refuses those.
        row->setType(ROW_BLANK);
        row->setLattice(allColumns(columns));
        row->setIsTouched(true);
    } else if (!mark) {
        row->setHeight(height);
        if (block->CheckStopMark()) {
            row->setType(ROW_BLANK);
            row->setLattice(allColumns(columns));
            row->setIsTouched(true);
        } else if (static_cast<double>(height) > 1.1) {
            // The margin above 1 keeps a one-tile block single; a height of 1.5 becomes a long
            // row.
            row->setType(ROW_LONG);
        }
    } else {
        switch (mark->GetMarkType()) {
        case KMusicMark::CELL_MARK_BIG:
            // A big row is two rows high whatever its block time, covers the two middle columns (6
            // = 2 + 4) and wants one tap for each cell.
            row->setHeight(2.0f);
            row->setType(ROW_BIG);
            row->setLattice(6u);
            row->setTouchTimes(block->GetCellCount());
            break;
        case KMusicMark::CELL_MARK_DOUBLE:
            row->setType(ROW_DOUBLE);
            row->setLattice(doubleLattice);
            prev = doubleLattice;
            break;
        case KMusicMark::CELL_MARK_DOUBLE_LONG:
            row->setHeight(height);
            row->setType(ROW_DOUBLE_LONG);
            row->setLattice(doubleLattice);
            prev = doubleLattice;
            break;
        case KMusicMark::CELL_MARK_ACCOMPANY:
            row->setHeight(height);
            row->setType(ROW_ACCOMPANY);
            break;
        default:
            break;
        }
    }
    // Big and blank rows store the single column drawn above, not their own 6 or full lattice,
    // because nextSingleLattice handles only one column, 5 or 10.
    gPrevLattice = prev;

    if (row->getType() == ROW_ACCOMPANY) {
        // The marks sit at the cells' delays above the row's lower edge; each stores the
        // distance from the one below it.
        std::vector<KMusicCell*> cells = block->GetAccompanyCells();
        if (cells.empty()) cells = block->GetCells();
        float previous = 0.0f;
        for (KMusicCell* cell : cells) {
            // With beats 1, cells at delays 0, 16 and 32 lie at 0, 0.5 and 1.0, so the stored
            // heights are 0, 0.5 and 0.5.
            const float at = static_cast<float>(cell->GetDelayTime()) / (beats * 32);
            BounusRowNode* bonus = BounusRowNode::create();
            bonus->setHeight(at - previous);
            row->add_bounus(bonus);
            previous = at;
        }
    }

    row->setMusicIndex(musicIndex);
    field->setCurIndex(index + 1);
    add_child(row);
}

// The quotient of index and count is the number of finished passes, so the higher reference
// applies from the fourth pass on. Example: bpm 120 at 1 beat is 120 tiles a minute; on the second
// pass the factor is 1.3 - 20 * 0.001 = 1.28, and with 1 new beat the result is 153.6, cut to 153.
int getNewBPM(int bpm, float baseBeats, float newBaseBeats, int builderCount, int builderIndex, int sectionBpm) {
    if (builderCount <= 0 || builderIndex < builderCount) return sectionBpm;
    const float tilesPerMinute = static_cast<float>(bpm) / baseBeats;
    const double reference = (builderIndex / builderCount > 2) ? 130.0 : 100.0;
    float factor = static_cast<float>(1.3 - (tilesPerMinute - reference) * 0.001);
    if (factor < 1.04f) factor = 1.04f;
    return static_cast<int>(static_cast<double>(tilesPerMinute) / 60 * factor * 60 * newBaseBeats);
}

int getNewBPM(int bpm, float baseBeats, float newBaseBeats) {
    BattleField* field = BattleField::getInstance();
    KMusicBlockBuilder* builder = field->getBuilder();
    return getNewBPM(bpm, baseBeats, newBaseBeats, static_cast<int>(field->getBuilders().size()),
                     field->getBuilderIndex(), builder ? builder->getBPM() : bpm);
}
