// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The table view: touches on screen positions become touch commands for the right row and
// column, and reach the judgement; the rows follow the model as it scrolls.
#include <optional>

#include "BattleViewRig.h"

using namespace viewtest;

namespace {

struct Press {
    RowNode* row;
    int lattice;
    float pos;
    TileTouchType type;
};

class BattleTable : public BattleViewTest {
protected:
    // The table view alone, so queued commands wait for the test to look at them.
    BattleTableLayer* showTable() {
        view_ = BattleTableLayer::create(table());
        scene_->addChild(view_);
        view_->updateDisplay(0.0f);
        return view_;
    }
    std::vector<Press> takeCommands() {
        std::vector<Press> out;
        while (q()->getSize() > 0) {
            BaseTimeCmd* cmd = q()->pop();
            if (auto* t = dynamic_cast<AcadeTouchCmd*>(cmd))
                out.push_back({t->getTouchNode(), t->getLattice(), t->getLength(), t->getTouchType()});
            cmd->release();
        }
        return out;
    }
    eng::Vec2 at(int rowIndex, int column, float yInRow) const {
        BattleRowLayer* v = view_->getRows()[static_cast<size_t>(rowIndex)];
        return v->convertToWorldSpace(eng::Vec2((static_cast<float>(column) + 0.5f) * cw(), yInRow));
    }
    BattleTableLayer* view_ = nullptr;
};

}  // namespace

TEST_F(BattleTable, TouchesMapToRowsAndColumnsWithSlackAboveUntouchedRows) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showTable();
    // Row 0 is the start row (already touched), row 1 the first tile to play.
    ASSERT_TRUE(row(0)->getIsTouched());
    ASSERT_FALSE(row(1)->getIsTouched());
    const float tolerance = std::min(30 * field()->getSpeed(), rh() / 2);
    ASSERT_GT(tolerance, 20.0f);
    const int c = columnOf(row(1));

    struct Case {
        int viewRow;
        float yInRow;
        int expectRow;
    };
    for (const Case& k : {Case{1, rh() / 2, 1},  // inside
                          Case{2, 20.0f, 1},     // just above the untouched row: still it
                          Case{0, rh() - 1, 0},  // a touched row takes no slack downwards
                          Case{2, tolerance + 5.0f, 2}}) {
        touch(eng::TouchPhase::Began, 7, at(k.viewRow, c, k.yInRow));
        touch(eng::TouchPhase::Ended, 7, at(k.viewRow, c, k.yInRow));
        std::vector<Press> got = takeCommands();
        ASSERT_EQ(got.size(), 2u) << k.viewRow << " " << k.yInRow;
        EXPECT_EQ(got[0].row, row(k.expectRow)) << k.viewRow << " " << k.yInRow;
        EXPECT_EQ(got[0].lattice, 1 << c);
        EXPECT_EQ(got[0].type, TILE_TOUCH_PRESS);
        EXPECT_FLOAT_EQ(got[0].pos, 1.0f);
        // The release names the same row, with lattice 1 and no position.
        EXPECT_EQ(got[1].row, row(k.expectRow));
        EXPECT_EQ(got[1].type, TILE_TOUCH_RELEASE);
        EXPECT_EQ(got[1].lattice, 1);
        EXPECT_FLOAT_EQ(got[1].pos, 0.0f);
    }

    // Once row 1 is touched, the same point above it belongs to row 2.
    row(1)->setIsTouched(true);
    touch(eng::TouchPhase::Began, 8, at(2, c, 20.0f));
    std::vector<Press> got = takeCommands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row, row(2));
}

TEST_F(BattleTable, ReservedCornersOfATouchedBottomRowAndStrayReleases) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showTable();
    // Row 0 (touched) fills the bottom band: its outer cells are kept free for the HUD.
    touch(eng::TouchPhase::Began, 1, eng::Vec2(cw() / 2, rh() / 2));
    touch(eng::TouchPhase::Began, 2, eng::Vec2(640 - cw() / 2, rh() / 2));
    EXPECT_TRUE(takeCommands().empty());
    touch(eng::TouchPhase::Began, 3, eng::Vec2(1.5f * cw(), rh() / 2));
    std::vector<Press> got = takeCommands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row, row(0));
    EXPECT_EQ(got[0].lattice, 2);

    // Ending a finger that pressed nothing, or ending one twice, makes no command.
    touch(eng::TouchPhase::Ended, 1, eng::Vec2(cw() / 2, rh() / 2));
    EXPECT_TRUE(takeCommands().empty());
    eng::Touch finger;
    finger.setTouchInfo(3, eng::Vec2(1.5f * cw(), rh() / 2));
    view_->touchEnd({&finger}, nullptr);
    EXPECT_EQ(takeCommands().size(), 1u);
    view_->touchEnd({&finger}, nullptr);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(BattleTable, LongTileIsPressedOnlyNearItsLowerEnd) {
    start(Song().add("c1[KL];" + std::string(kSingles), "", 120, 0.5f, 0, 0, 1000));
    showTable();
    RowNode* l = row(2);
    ASSERT_EQ(l->getType(), ROW_LONG);
    const int c = columnOf(l);
    const int other = emptyColumnOf(row(1));
    row(1)->setIsTouched(true);  // no slack of the row below reaches into the long tile

    // Near the lower end: the position inside the tile is reported, in rows.
    touch(eng::TouchPhase::Began, 1, at(2, c, 0.5f * rh()));
    std::vector<Press> got = takeCommands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].row, l);
    EXPECT_NEAR(got[0].pos, 0.5f, 1e-4);

    // Well above it: no command, and the rest of that event's touches are dropped as well.
    director()->getEventDispatcher()->queueTouches(eng::TouchPhase::Began,
                                                   {{2, at(2, c, 2.5f * rh())}, {3, at(1, other, rh() / 2)}});
    frames(1);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(BattleTable, TouchesReachTheJudgementThroughTheQueue) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(1);
    // A wrong cell before the start is ignored; the start tile starts the run.
    touch(eng::TouchPhase::Began, 1, cellCentre(1, emptyColumnOf(row(1))));
    touch(eng::TouchPhase::Ended, 1, cellCentre(1, emptyColumnOf(row(1))));
    EXPECT_FALSE(field()->getIsDead());
    tapNext();
    frames(1);
    EXPECT_EQ(field()->getPhase(), PHASE_RUNNING);
    EXPECT_TRUE(row(1)->getIsTouched());

    // The next song tile, then a wrong cell while running ends the run.
    tapNext();
    frames(1);
    EXPECT_EQ(settlement_.GetScore(), 1);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"c1"}));
    RowNode* next = nullptr;
    int index = 0;
    for (; index < table()->getSize(); ++index)
        if (!row(index)->getIsTouched()) {
            next = row(index);
            break;
        }
    ASSERT_NE(next, nullptr);
    touch(eng::TouchPhase::Began, 2, cellCentre(index, emptyColumnOf(next)));
    frames(1);
    EXPECT_TRUE(field()->getIsDead());
    EXPECT_EQ(field()->getDeadRow(), next);
    EXPECT_EQ(field()->getDeadLattice(), 1 << emptyColumnOf(next));
}
