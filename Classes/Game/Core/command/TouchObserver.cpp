// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/command/TouchObserver.h"

#include <cmath>
#include <vector>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/command/MotionCmds.h"
#include "Game/Core/command/TouchCmds.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CBlockCell.h"

namespace {

BattleField* field() { return BattleField::getInstance(); }
TableNode* table() { return static_cast<TableNode*>(field()->getNode("tableNode")); }

// Gives 0 when the battle has no settlement.
int book(const CBlockCell& cell) {
    CBattleSettlement* s = field()->getSettlement();
    return s ? s->AddOperate(cell) : 0;
}

void play(const RowNode* row, int cell) {
    if (KMusicBlock* b = field()->getBlockOf(row)) b->Play(field()->getPlayer(), cell);
}

void playWithGain(const RowNode* row, int cell, float gain) {
    if (KMusicBlock* b = field()->getBlockOf(row)) b->PlayWithGain(field()->getPlayer(), cell, gain);
}

void addTask(RowNode* row, float time, int lattice) {
    RowTaskNode* task = RowTaskNode::create(time);
    task->setLattice(lattice);
    row->add_task(task);
}

// A wrong press ends the battle only while it runs; before the first tap and while waiting
// after a realignment it is ignored.
void loseByWrongTap(RowNode* row, int lattice, int kind) {
    BattleField* f = field();
    if (f->getPhase() != PHASE_RUNNING) return;
    f->setIsDead(true);
    f->setDeadLattice(lattice);
    f->setDeadRow(row);
    book(CBlockCell(kind, 0, 0, true, "wrong", row->getMusicIndex() + 1));
}

bool isLong(RowType t) { return t == ROW_LONG || t == ROW_ACCOMPANY; }
bool isDouble(RowType t) { return t == ROW_DOUBLE || t == ROW_DOUBLE_LONG; }

}  // namespace

// Everything up to the row type test applies to every kind of row, which is why that test comes so
// late.
void TouchBlockObserver::touchCorect(RowNode* row, float T, int lattice, float) {
    if (row->getIsTouched()) return;
    BattleField* f = field();
    TableNode* tbl = table();
    CBattleSettlement* settlement = f->getSettlement();
    KMusicBlockBuilder* first = f->getFirstBuilder();
    const int firstCount = first ? static_cast<int>(first->GetBlocks().size()) : 0;

    // An inning is counted when the last tile of a section is played: the lowest untouched
    // row is being played and the next untouched one opens a section. A row already tapped in
    // part (double, big) was counted on its first tap.
    if (f->getPhase() != PHASE_PREPARED && tbl) {
        // AcadeTouchCmd passes a press on only when all rows below are played, so the first
        // untouched row found here is the one being pressed.
        int i = 0;
        const int size = tbl->getSize();
        while (i < size && tbl->getChildByIndex(i)->getIsTouched()) ++i;
        if (i < size && tbl->getChildByIndex(i)->getResultLat() == 0) {
            ++i;
            while (i < size && tbl->getChildByIndex(i)->getIsTouched()) ++i;
            // The count of the first section's blocks keeps that section's own opening row, which
            // also has music index 0, from being taken for a new section.
            if (i < size && tbl->getChildByIndex(i)->getMusicIndex() == 0 && f->getCurIndex() > firstCount) {
                if (settlement) settlement->Inning();
            }
        }
    }

    // Section change, once, on the first tap of a new section's first row.
    if (row->getMusicIndex() == 0 && f->getCurIndex() > firstCount && row->getResultLat() == 0) {
        // The index moves first so that getBuilder() returns the new section.
        f->addBuilderIndex();
        KMusicBlockBuilder* builder = f->getBuilder();
        const float newBeats = builder->getBaseBeats();
        // Needs the beats of the old section, so it comes before setBaseBeats().
        const int bpm = getNewBPM(f->getBaseBpm(), f->getBaseBeats(), newBeats);
        f->setBaseBeats(newBeats);
        if (settlement) settlement->Samsara(bpm, newBeats);
        if (KMusicPlayer* player = f->getPlayer()) {
            // Re-evaluate every sounding cell at the new tempo at once.
            player->SetBpm(bpm);
            player->UpdateTime(0);
        }
        // Comes after setBaseBeats(), because the command divides by the field's base beats to get
        // the new speed.
        CmdManager::getInstance()->push(ChangeBPMCmd::create(T, bpm));
    }

    switch (f->getPhase()) {
    case PHASE_RUNNING:
        break;
    case PHASE_PREPARED:
        // The battle starts on the second row from the bottom. Both clocks restart at T so that
        // the time spent waiting does not count as scrolling.
        if (tbl && tbl->getChildByIndex(1) == row) {
            tbl->setLastUpdateTime(T);
            tbl->setIsMoving(true);
            f->setLastUpdateTime(T);
            // The first step is due when the bottom row has scrolled by its full height: 1 row at
            // 2 rows per second gives T + 0.5. The speed change that follows from the tempo
            // command below books it again.
            AutoMoveCmd* step = AutoMoveCmd::create(T + tbl->getChildByIndex(0)->getHeight() / f->getSpeed());
            CmdManager::getInstance()->SetDropCmd(CMD_AUTO_MOVE, step);
            CmdManager::getInstance()->push(step);
            const int bpm = settlement ? settlement->GetBPMForUI() : f->getBaseBpm();
            if (settlement) settlement->SetBpm(bpm);
            f->setBaseBpm(bpm);
            CmdManager::getInstance()->push(ChangeBPMCmd::create(T, bpm));
            f->setPhase(PHASE_RUNNING);
            break;
        }
        [[fallthrough]];
    default:
        if (tbl) {
            // Resuming after a realignment: the player has tapped the row that was waiting.
            for (int i = 0; i < tbl->getSize(); ++i) {
                RowNode* r = tbl->getChildByIndex(i);
                // Just the lowest unplayed row can resume the battle; a press on another row
                // leaves the phase as it is.
                if (r->getIsTouched()) continue;
                if (r == row) f->setPhase(PHASE_RUNNING);
                break;
            }
        }
        break;
    }

    if (row->getType() != ROW_SINGLE) return;
    row->setResultLat(row->getResultLat() | lattice);
    // A row with a negative music index has no block, so it is marked as played without sound or
    // score.
    if (row->getMusicIndex() >= 0) {
        f->addTouchTime(T);
        play(row, -1);
    }
    // Counts the taps still needed; the row stays open to further presses until none are left.
    row->setTouchTimes(row->getTouchTimes() - 1);
    const bool done = row->getTouchTimes() <= 0;
    if (done) {
        if (row->getMusicIndex() >= 0) book(CBlockCell(ROW_SINGLE, 1, 1, false, "", 0));
        addTask(row, T, 0);
        row->setLastUpdateTime(T);
    }
    row->setIsTouched(done);
}

// Each observer answers for its own row types, so one wrong press is not booked twice.
void TouchBlockObserver::touchWrong(RowNode* row, float, int lattice, float) {
    if (row->getType() == ROW_SINGLE) loseByWrongTap(row, lattice, ROW_SINGLE);
}

void TouchBigBlockObserver::touchCorect(RowNode* row, float T, int lattice, float) {
    if (row->getType() != ROW_BIG || row->getIsTouched()) return;
    BattleField* f = field();
    const int n = row->getTouchTimes();
    row->setResultLat(row->getResultLat() | lattice);
    // The taps play the block's cells in order.
    if (KMusicBlock* b = f->getBlockOf(row)) b->Play(f->getPlayer(), b->GetCellCount() - n);
    f->addTouchTime(T);
    row->setTouchTimes(n - 1);
    const bool done = n - 1 <= 0;
    // The table slows down while the big tile is played, the more the fewer taps remain.
    const float speed = done ? f->getOriginalSpeed() : static_cast<float>(f->getOriginalSpeed() / static_cast<float>(n - 1) / 2.5);
    CmdManager::getInstance()->push(SpeedCmd::create(T, speed));
    book(CBlockCell(ROW_BIG, 1, 1, false, "", 0));
    addTask(row, T, 0);
    row->setIsTouched(done);
}

void TouchBigBlockObserver::touchWrong(RowNode* row, float, int lattice, float) {
    if (row->getType() == ROW_BIG) loseByWrongTap(row, lattice, ROW_BIG);
}

void DoubleBlockObserver::touchCorect(RowNode* row, float T, int lattice, float) {
    if (!isDouble(row->getType()) || row->getIsTouched()) return;
    BattleField* f = field();
    const int before = row->getResultLat();
    row->setResultLat(before | lattice);
    // A first half taken before the table has moved (a double row right after START, both
    // pressed at once) leaves the begin distance at 0: the half already in the result lattice
    // says it was taken, or the second half would start the row over and it would scroll away.
    if (row->getTouchBeginDis() <= 0 && before == 0) {
        row->setTouchBeginDis(f->getMovedDistanceAt(T));
        row->setLastUpdateTime(T);
        CmdManager::getInstance()->push(HalfTouchCmd::create(T + kDoubleWindow, row));
        addTask(row, T, lattice);
        f->addTouchTime(T);
        return;
    }
    if (static_cast<unsigned>(row->getResultLat()) != row->getLattice()) return;   // the same half again
    const float dt = T - row->getLastUpdateTime();
    f->addTouchTime(T);
    const bool together = dt <= kDoubleWindow;
    if (row->getType() == ROW_DOUBLE) {
        play(row, together ? -1 : 1);
        book(CBlockCell(ROW_DOUBLE, 1, 2, false, "", 0));
    } else if (together) {
        playWithGain(row, -1, 1.5f);
        book(CBlockCell(ROW_DOUBLE_LONG, 1, 2, false, "", 0));
    } else {
        book(CBlockCell(ROW_DOUBLE_LONG, 0, 2, false, "", 0));
        playWithGain(row, -1, 1.5f);
    }
    row->setIsTouched(true);
    addTask(row, T, lattice);
}

void DoubleBlockObserver::touchWrong(RowNode* row, float, int lattice, float) {
    if (isDouble(row->getType())) loseByWrongTap(row, lattice, row->getType());
}

void LongBlockObserver::touchCorect(RowNode* row, float T, int lattice, float offset) {
    if (!isLong(row->getType()) || row->getIsTouched()) return;
    BattleField* f = field();
    row->setResultLat(row->getResultLat() | lattice);
    play(row, -1);
    f->addTouchTime(T);
    row->setTouchTimes(row->getTouchTimes() - 1);
    // The hold counts from half a row below the finger, so a press near the lower end is not
    // short-changed.
    row->setTouchBeginDis(static_cast<float>(static_cast<double>(f->getMovedDistanceAt(T) - offset) - 0.5));
    std::vector<BounusRowNode*> marks = row->getBounus();
    if (!marks.empty()) {
        float h = marks.front()->getHeight();
        h = static_cast<float>(static_cast<double>(h) + (static_cast<double>(offset) + 0.5));
        marks.front()->setHeight(h);
    }
    addTask(row, T, 0);
    row->setIsTouched(true);
    CmdManager::getInstance()->SetDropCmd(CMD_LONG, nullptr);
    if (row->getType() == ROW_ACCOMPANY) CmdManager::getInstance()->push(CheckAccompanyCmd::create(T + 1.0f / 60, row));
}

void LongBlockObserver::touchWrong(RowNode* row, float, int lattice, float) {
    if (isLong(row->getType())) loseByWrongTap(row, lattice, ROW_LONG);
}

void LongBlockObserver::touchCorectFinish(RowNode* row, float T, int) {
    // A finish distance above 0 means that a release was already booked, so a second one is
    // ignored.
    if (!isLong(row->getType()) || !row->getIsTouched() || row->getTouchFinDis() > 0) return;
    const float m = field()->getMovedDistanceAt(T);
    const float held = m - row->getTouchBeginDis();
    // On a tile 4 rows high, a hold of 4.2 books a full 4, while a hold of 2.6 books 0 and the
    // rounded length 3.
    if (held >= row->getHeight())
        book(CBlockCell(ROW_LONG, 1, static_cast<int>(std::floor(row->getHeight() + 0.5)), false, "", 0));
    else
        book(CBlockCell(ROW_LONG, 0, static_cast<int>(std::floor(held + 0.5)), false, "", 0));
    // CheckAccompanyCmd reads this distance to stop its chain after an early release.
    row->setTouchFinDis(m);
}
