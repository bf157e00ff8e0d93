// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/command/TouchCmds.h"

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/KMusicBlock.h"

namespace {

// Null until the first getInstance() and again after purge(), so a later call makes a new factory.
TouchCmdFactory* gFactory = nullptr;

}  // namespace

AcadeTouchCmd* AcadeTouchCmd::create(float time, RowNode* row, int lattice, float offset, TileTouchType type) {
    auto* cmd = new AcadeTouchCmd();
    cmd->setExeTime(time);
    cmd->setTouchNode(row);
    cmd->setLattice(lattice);
    cmd->setLength(offset);
    cmd->setTouchType(type);
    cmd->autorelease();
    return cmd;
}

// Passes a touch to the field as correct or wrong after checking the row's place in the table at
// the moment the command is due. Rows may have scrolled since the finger came down, so the check
// cannot be made at creation.
void AcadeTouchCmd::execute() {
    BattleField* field = BattleField::getInstance();
    RowNode* row = getTouchNode();
    if (!row) return;
    const float T = getExeTime();
    // A release skips the table search, so a held tile still gets its finish after its row has
    // scrolled out.
    if (type_ == TILE_TOUCH_RELEASE) {
        field->touchCorectFinish(row, T, 0);
        return;
    }
    auto* table = static_cast<TableNode*>(field->getNode("tableNode"));
    if (!table) return;
    bool belowTouched = true;
    bool found = false;
    // Walks up from the lowest row and stops at the pressed one, so only the rows below it decide
    // belowTouched.
    for (int i = 0; i < table->getSize(); ++i) {
        RowNode* r = table->getChildByIndex(i);
        if (r == row) {
            found = true;
            break;
        }
        if (!r->getIsTouched()) belowTouched = false;
    }
    if (!found) return;   // it scrolled away before the command came due

    const int lattice = getLattice();
    // The lattice is a bit mask: a press of 2 on a row with 5 (cells 1 and 4) shares no bit and is
    // wrong, while 4 is correct.
    if (row->getLattice() & static_cast<unsigned>(lattice)) {
        // A tile above an unplayed row cannot be played yet.
        if (belowTouched) field->touchCorect(row, T, lattice, offset_);
    } else if (!row->getIsTouched()) {
        // An empty cell of any unplayed row is fatal, whatever lies below it.
        field->touchWrong(row, T, lattice, offset_);
    }
}

HalfTouchCmd* HalfTouchCmd::create(float time, RowNode* row) {
    auto* cmd = new HalfTouchCmd();
    cmd->setExeTime(time);
    cmd->row_ = row;
    cmd->autorelease();
    return cmd;
}

void HalfTouchCmd::execute() {
    RowNode* row = row_.get();
    if (!row) return;
    // The halves played so far are compared with the whole mask: for mask 5, a result of 1 means
    // one half is missing, and 5 means the observer has already sounded the pair.
    if (static_cast<unsigned>(row->getResultLat()) != row->getLattice()) {
        // The second half did not come in time: the first half sounds on its own.
        if (KMusicBlock* block = BattleField::getInstance()->getBlockOf(row)) {
            KMusicPlayer* player = BattleField::getInstance()->getPlayer();
            if (row->getType() == ROW_DOUBLE)
                block->Play(player, 0);
            else if (row->getType() == ROW_DOUBLE_LONG)
                block->PlayWithGain(player, -1, 0.5f);
        }
    }
    row_.reset();
}

CheckAccompanyCmd* CheckAccompanyCmd::create(float time, RowNode* row) {
    auto* cmd = new CheckAccompanyCmd();
    cmd->setExeTime(time);
    cmd->setRowNode(row);
    cmd->autorelease();
    return cmd;
}

// Sounds the marks passed so far, then queues a successor until the last mark is gained or the
// tile is let go early.
void CheckAccompanyCmd::execute() {
    if (isDrop()) return;
    RowNode* row = getRowNode();
    if (!row) return;
    BattleField* field = BattleField::getInstance();
    const float T = getExeTime();
    // The hold is measured in scrolled rows, not seconds, so tempo changes during it need no
    // correction.
    const float held = field->getMovedDistanceAt(T) - row->getTouchBeginDis();
    KMusicBlock* block = field->getBlockOf(row);
    const std::vector<BounusRowNode*> marks = row->getBounus();
    float sum = 0.0f;
    for (size_t k = 0; k < marks.size(); ++k) {
        // Mark heights add up to positions along the tile: heights 1 and 0.5 lie at 1 and 1.5, so
        // a hold of 1.2 sounds only the first. The gain state keeps a mark from sounding again on
        // the next pass.
        sum += marks[k]->getHeight();
        if (sum <= held && marks[k]->getGain() == BONUS_NONE) {
            if (block && block->GetAccompanyCount() > 0) block->PlayAccompany(field->getPlayer(), static_cast<int>(k));
            marks[k]->setGain(BONUS_GAINED);
        }
    }
    // A negative finish distance counts as still held. Begin 10, finish 12 on a tile of height 3
    // gives 2, below 2.99, so the checks end; the margin of 0.01 forgives rounding.
    const float fin = row->getTouchFinDis();
    const bool releasedEarly = fin >= 0 && fin - row->getTouchBeginDis() < row->getHeight() - 0.01;
    if (releasedEarly || marks.empty() || marks.back()->getGain() == BONUS_GAINED) return;
    // Timed from T, not from the frame, so after a slow frame several checks run in one update(),
    // each at its own time. The step must stay positive, or that update() would not end.
    CmdManager::getInstance()->push(CheckAccompanyCmd::create(T + 1.0f / 60, row));
}

TouchCmdFactory* TouchCmdFactory::getInstance() {
    if (!gFactory) gFactory = new TouchCmdFactory();
    return gFactory;
}

// Pointers obtained earlier from getInstance() dangle after this.
void TouchCmdFactory::purge() {
    delete gFactory;
    gFactory = nullptr;
}

AcadeTouchCmd* TouchCmdFactory::create(float time, RowNode* row, int lattice, float offset, TileTouchType type) {
    return AcadeTouchCmd::create(time, row, lattice, offset, type);
}
