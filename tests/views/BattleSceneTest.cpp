// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The battle scene: its fixed-step clock, the rows following the scrolling model, the end of
// a run, the realignment after the background and the speed tint.
#include <cmath>

#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Engine/CAnimationManager.h"
#include "BattleViewRig.h"
#include "engine/render/Label.h"

using namespace viewtest;

namespace {

class BattleScene : public BattleViewTest {
protected:
    void SetUp() override {
        BattleViewTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res/Animation");   // the background scenes
    }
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
                EXPECT_NEAR(v->getBlackTile()->getPositionX(), (static_cast<float>(columnOf(row(i))) + 0.5f) * cw(), 1e-3) << i;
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
    EXPECT_NEAR(view->getDeadTile()->getPositionX(), (static_cast<float>(wrong) + 0.5f) * cw(), 1e-3);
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
    EXPECT_NEAR(hint->getPositionX(), (static_cast<float>(columnOf(row(0))) + 0.5f) * cw(), 1e-3);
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

namespace {

// Six taps `rate` apart in time ending at `clock`, so both the average and the recent rate
// are `rate` taps a second.
void tapsAt(float rate, float clock) {
    for (int k = 5; k >= 0; --k) BattleField::getInstance()->addTouchTime(clock - static_cast<float>(k) / rate);
}

}  // namespace

// The tint in a running battle: the ocean loop's levels step by one base rate (2 taps a second
// here) from 2; a level held longer than 8 s earns one bonus level; nothing moves while a
// bridge plays or when the average and the recent rate disagree.
TEST_F(BattleScene, TapRateMovesTheSpeedLevelInsideItsBandAndEarnsABonus) {
    start(Song().add(kSingles, "", 60, 0.5f, 2));
    showScene();   // no frames: the clock is driven by hand below
    ASSERT_NE(main_->getTintedNode(), nullptr);

    tapsAt(3.5f, 10.0f);
    main_->updateBGSprite(10.0f);
    EXPECT_EQ(main_->getSpeedLevel(), 2) << "3.5 taps a second is past the level 0 band";
    EXPECT_EQ(main_->getBonusLevel(), 0);
    EXPECT_EQ(main_->getTintedNode()->getNumberOfRunningActions(), 1u) << "tinting";

    const struct {
        const char* what;
        float clock;
        int level, bonus;
    } steps[] = {
        {"inside the band, 6 s at the level", 16.0f, 2, 0},
        {"inside the band, over 8 s", 18.5f, 2, 1},
        {"the bonus is given once", 30.0f, 2, 1},
    };
    for (const auto& s : steps) {
        tapsAt(3.5f, s.clock);
        main_->updateBGSprite(s.clock);
        EXPECT_EQ(main_->getSpeedLevel(), s.level) << s.what;
        EXPECT_EQ(main_->getBonusLevel(), s.bonus) << s.what;
    }

    // Average fast, last tap slow: the two disagree about the direction; nothing changes.
    for (float t : {30.0f, 30.1f, 30.2f, 30.3f, 30.4f}) field()->addTouchTime(t);
    field()->addTouchTime(31.5f);
    main_->updateBGSprite(31.6f);
    EXPECT_EQ(main_->getSpeedLevel(), 2);

    // While a bridge plays, even a clearly faster rate leaves the level alone.
    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_BRIDGE, 11));
    main_->checkBGAnimation();
    ASSERT_TRUE(main_->isTransitionPlaying());
    tapsAt(6.5f, 40.0f);
    main_->updateBGSprite(40.0f);
    EXPECT_EQ(main_->getSpeedLevel(), 2);
}

// One background task a frame, the newest first: a loop replaces the current loop (and the
// node that takes the tint); a bridge plays over it for its length.
TEST_F(BattleScene, BackgroundTasksSwapTheLoopAndPlayBridgesForTheirLength) {
    start(Song().add(kSingles, "", 120, 0.5f, 1));
    showScene();
    frames(1);   // the scene's own first task (its loop again)
    ASSERT_EQ(main_->getCurrentAnimation(), 1);
    ASSERT_EQ(field()->getTaskSize(), 0);

    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_LOOP, 3));
    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_LOOP, 4));
    main_->checkBGAnimation();
    EXPECT_EQ(main_->getCurrentAnimation(), 4) << "the newest task first";
    EXPECT_EQ(field()->getTaskSize(), 1);
    main_->checkBGAnimation();
    EXPECT_EQ(main_->getCurrentAnimation(), 3);
    EXPECT_NE(main_->getTintedNode(), nullptr);
    EXPECT_EQ(main_->getLoopLayer()->getChildrenCount(), 1u) << "the old loop has gone";

    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_BRIDGE, 11));   // 1.0 s long
    frames(1);
    EXPECT_TRUE(main_->isTransitionPlaying());
    EXPECT_EQ(main_->getCurrentAnimation(), 3) << "a bridge plays over the loop";
    EXPECT_GT(main_->getTransitionLayer()->getChildrenCount(), 0u);
    frames(50);
    EXPECT_TRUE(main_->isTransitionPlaying());
    frames(15);
    EXPECT_FALSE(main_->isTransitionPlaying());
}

// Back from the background with the next rows already played ahead: time moves on so that the
// first row still to tap stands one row above the bottom edge.
TEST_F(BattleScene, RealignmentAfterRowsPlayedAheadPutsTheNextTileOneRowUp) {
    start(Song().add(kSingles, "", 120, 0.5f));
    begin();
    for (int k = 0; k < 3; ++k) tapNext();   // three rows ahead of the scrolling
    ASSERT_TRUE(row(0)->getIsTouched());
    const float before = main_->getClock();
    field()->setPhase(PHASE_RESUMED);
    frames(1);
    ASSERT_EQ(field()->getPhase(), PHASE_ALIGNED);
    EXPECT_GT(main_->getClock(), before);
    int next = 0;
    while (row(next)->getIsTouched()) ++next;
    BattleRowLayer* view = tableView()->getRows()[static_cast<size_t>(next)];
    EXPECT_NEAR(view->convertToWorldSpace(eng::Vec2(0, 0)).y, rh(), 0.5f) << "one row above the bottom";
    ASSERT_EQ(main_->getHintLabels().size(), 1u) << "a hint on that tile";
}

// The HUD's line: rows scrolled over the rows of every section once, up to full.
TEST_F(BattleScene, FirstPassProgressCountsScrolledRowsOfEverySectionOnce) {
    // Ten one-row blocks, then ten half-row blocks (16 ticks at 1 beat a row): 15 rows a pass.
    start(Song().add(kSingles, "", 120, 0.5f).add(kSingles, "", 120, 1.0f));
    const struct {
        float moved, progress;
    } cases[] = {{0, 0}, {3, 0.2f}, {7.5f, 0.5f}, {15, 1}, {40, 1}};
    for (const auto& c : cases) {
        field()->setMovedDistance(c.moved);
        EXPECT_NEAR(firstPassProgress(*field()), c.progress, 1e-5) << c.moved << " rows scrolled";
    }
}
