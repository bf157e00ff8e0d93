// The battle scene: its fixed-step clock, the rows following the scrolling model, the end of
// a run, the realignment after the background and the speed tint.
#include <cmath>

#include "Game/Engine/CAnimationManager.h"
#include "battle_rig.h"
#include "engine/render/Label.h"

using namespace viewtest;

namespace {

class BattleScene : public BattleViewTest {
protected:
    // Starts the run with the first tile and lets the judgement see it.
    void begin() {
        showScene();
        frames(1);
        tapNext();
        frames(1);
        ASSERT_EQ(field()->getPhase(), PHASE_RUNNING);
    }
    // Every row view's place, and its tile's place, against the model.
    void expectRowsFollowModel() {
        BattleTableLayer* t = tableView();
        const float clock = main_->getClock();
        const float y =
            (-field()->getSpeed() * (clock - table()->getLastUpdateTime()) - table()->getMoveDis()) * rh();
        EXPECT_NEAR(t->getPositionY(), y, 1e-3);
        float bottom = 0;
        ASSERT_EQ(static_cast<int>(t->getRows().size()), table()->getSize());
        for (int i = 0; i < table()->getSize(); ++i) {
            BattleRowLayer* v = t->getRows()[static_cast<size_t>(i)];
            EXPECT_EQ(v->getBindNode(), row(i)) << i;
            EXPECT_EQ(v->getRowType(), row(i)->getType()) << i;
            EXPECT_NEAR(v->getPositionY(), bottom, 1e-3) << i;
            if (row(i)->getType() == ROW_SINGLE && v->getBlackTile()) {
                EXPECT_NEAR(v->getBlackTile()->getPositionX(), (columnOf(row(i)) + 0.5f) * cw(), 1e-3) << i;
                EXPECT_NEAR(v->getBlackTile()->getPositionY(), bottom + v->getHeight() / 2, 1e-3) << i;
            }
            bottom += v->getHeight();
        }
    }
};

}  // namespace

TEST_F(BattleScene, ClockMovesOneSixtiethPerFrameOnlyWhileRunning) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(10, 0.5f);  // prepared: the clock waits for the first tap
    EXPECT_EQ(main_->getClock(), 0.0f);
    tapNext();
    frames(1);
    const float before = main_->getClock();
    frames(10, 0.25f);  // however long the frames really took
    EXPECT_NEAR(main_->getClock() - before, 10.0f / 60, 1e-5);
}

TEST_F(BattleScene, RowsFollowTheScrollAndRotateWhenTheModelDropsARow) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin();
    RowNode* oldLowest = row(0);
    BattleRowLayer* lowestView = tableView()->getRows().front();
    frames(5);
    expectRowsFollowModel();
    // Row 0 is one row high at 4 rows a second: it leaves the table within 0.25 s.
    frames(15);
    ASSERT_NE(row(0), oldLowest);
    expectRowsFollowModel();
    // The start row's view went to the top and, being a rest view, was swapped for a view of
    // the new top row's kind.
    EXPECT_NE(tableView()->getRows().back(), lowestView);
    for (int k = 0; k < 10; ++k) {
        tapNext();
        frames(3);
        expectRowsFollowModel();
    }
    EXPECT_FALSE(field()->getIsDead());
}

TEST_F(BattleScene, AWrongTapBlinksTheCellAndEndsTheBattleAfterTheDisplay) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin();
    frames(3);
    int index = 0;
    while (row(index)->getIsTouched()) ++index;
    RowNode* target = row(index);
    const int wrong = emptyColumnOf(target);
    touch(eng::TouchPhase::Began, 9, cellCentre(index, wrong));
    frames(2);  // judged, then seen by the scene
    ASSERT_TRUE(field()->getIsDead());
    BattleRowLayer* view = nullptr;
    for (BattleRowLayer* v : tableView()->getRows())
        if (v->getBindNode() == target) view = v;
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->getDeadTile()->getPositionX(), (wrong + 0.5f) * cw(), 1e-3);
    const float y = tableView()->getPositionY();
    frames(60);  // 1 s: still showing, the table stays where it was
    EXPECT_EQ(tableView()->getPositionY(), y);
    EXPECT_TRUE(reported_.empty());
    frames(20);
    ASSERT_EQ(reported_.size(), 1u);  // the settlement closed the battle
    EXPECT_EQ(field()->getNode("tableNode"), nullptr);
    EXPECT_EQ(q()->getSize(), 0);
}

TEST_F(BattleScene, AMissSlidesTheTableBackBeforeTheEnd) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin();
    frames(60);  // nobody taps: the next row scrolls away
    ASSERT_TRUE(field()->getIsDead());
    EXPECT_EQ(field()->getDeadLattice(), 0);
    EXPECT_LT(tableView()->getPositionY(), 0.0f);
    frames(70);
    EXPECT_NEAR(tableView()->getPositionY(), 0.0f, 1e-3);
    EXPECT_EQ(reported_.size(), 1u);
}

TEST_F(BattleScene, ReturnFromTheBackgroundRealignsTheClockAndShowsHints) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin();
    tapNext();
    frames(4);
    // Wait until the lowest row is the one to tap, then go to the background.
    while (row(0)->getIsTouched()) frames(1);
    field()->setPhase(PHASE_RESUMED);
    frames(1);
    EXPECT_EQ(field()->getPhase(), PHASE_ALIGNED);
    EXPECT_FLOAT_EQ(main_->getClock(), field()->getLastTileTime());
    EXPECT_NEAR(tableView()->getPositionY(), 0.0f, 1e-3);
    ASSERT_EQ(main_->getHintLabels().size(), 1u);
    auto* hint = dynamic_cast<eng::Label*>(main_->getHintLabels()[0]);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getString(), "START");
    EXPECT_NEAR(hint->getPositionX(), (columnOf(row(0)) + 0.5f) * cw(), 1e-3);
    const float clock = main_->getClock();
    frames(5);
    EXPECT_EQ(main_->getClock(), clock);  // waits for the tap
    tapNext();
    frames(2);
    EXPECT_EQ(field()->getPhase(), PHASE_RUNNING);
    EXPECT_TRUE(main_->getHintLabels().empty());
}

TEST_F(BattleScene, SpeedLevelsAndTheirTint) {
    // The ocean loop: 5 levels between 1.0 and 3.0 times the base rate, colour (55, 155, 255).
    start(Song().add(kSingles, "", 60, 0.5f, 2));
    showScene();
    ASSERT_EQ(main_->getCurrentAnimation(), 2);
    struct Case {
        float rate;
        int level;
    };
    for (const Case& c : {Case{1.5f, 0}, Case{2.5f, 1}, Case{3.5f, 2}, Case{4.5f, 3}, Case{6.5f, 4}})
        EXPECT_EQ(main_->getLevelBySpeed(c.rate, 2.0f), c.level) << c.rate;
    EXPECT_FLOAT_EQ(main_->getSpeedLimitByLevel(2), 2.0f);
    const eng::Color3B tint = main_->getLevelColor(2);
    EXPECT_EQ(tint.r, 155);
    EXPECT_EQ(tint.g, 205);
    EXPECT_EQ(tint.b, 255);
    const eng::Color3B top = main_->getLevelColor(9);
    EXPECT_EQ(top.r, 55);
    EXPECT_EQ(top.g, 155);
}
