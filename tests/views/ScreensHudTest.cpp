// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The battle HUD: what each settlement update shows, the big-tile burst, the start of play,
// and that taps fall through it to the battle underneath.
#include <gtest/gtest.h>

#include "Game/Engine/BattleSeam.h"
#include "Game/Logic/HUDCell.h"
#include "Game/UI/UIBattleMaster.h"
#include "Game/UI/UIManager.h"
#include "ScreensFixture.h"
#include "engine/render/Label.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/Timeline.h"

namespace {

using screentest::ScreensTest;

// Adds the battle HUD through the screen manager, feeds it cells or a null payload, and reads the
// widgets back. Each Hud test starts with a new HUD that has run one frame; send() then stands in
// for the settlement, and the checks follow through the HUD's getters or its child nodes.
// Animation and clean-up checks depend on the exact number of frames run between two sends. The
// last test uses the plain fixture instead, because it must see the screen before its first frame.
class Hud : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ui()->AddUI(UI_BATTLE_MASTER);
        hud = dynamic_cast<UIBattleMaster*>(ui()->GetUI(UI_BATTLE_MASTER));
        // A fatal failure in SetUp keeps the test body from running, so the tests use hud without
        // checking it again.
        ASSERT_NE(hud, nullptr);
        frames(1);
    }
    // The defaults describe an ordinary hit, kind 2 at the origin for no points, which adds no
    // burst nodes. The level is fixed at 1, so a record for the best score must be given for level
    // 1. The cell lives on the stack and is gone once Notify returns.
    void send(int score, int stars, int kind = 2, eng::Vec2 at = {}, int points = 0) {
        HUDCell cell;
        cell.score = score;
        cell.level = 1;
        cell.musicName = "Minuet";
        cell.stars = stars;
        cell.lastKind = kind;
        cell.touchPos = at;
        cell.lastPoints = points;
        hud->Notify(&cell);
    }
    int labelsShowing(const std::string& text) const {
        int n = 0;
        for (eng::Node* child : hud->getChildren()) {
            auto* label = dynamic_cast<eng::Label*>(child);
            // A child that is not a label gives a null cast and counts 0 before its text is read.
            n += label && label->getString() == text ? 1 : 0;
        }
        return n;
    }
    UIBattleMaster* hud = nullptr;
};

TEST_F(Hud, ScoreMusicAndBestScoreFollowEachCell) {
    giveRecord(1, 42, 1);
    EXPECT_EQ(hud->GetScoreText()->getString(), " ") << "blank before the first tap";
    EXPECT_TRUE(hud->GetInfoPanel()->isVisible());
    send(7, 0);
    EXPECT_EQ(hud->GetScoreText()->getString(), "7");
    EXPECT_EQ(hud->GetScoreShadow()->getString(), "7");
    EXPECT_EQ(hud->GetMusicText()->getString(), "Music : Minuet");
    EXPECT_EQ(hud->GetBestText()->getString(), "Best Score : 42");
    EXPECT_EQ(hud->GetBestScore(), 42);
    EXPECT_TRUE(hud->GetScoreText()->isVisible());
    EXPECT_FALSE(hud->GetStarNode()->isVisible());
}

TEST_F(Hud, RisingStarCountPlaysItsRangeOnceAndHidesTheScoreMeanwhile) {
    eng::Timeline* stars = hud->GetStarTimeline();
    ASSERT_NE(stars, nullptr);
    // The count rises from 0 to 1, and it is the rise that starts the animation and hides both
    // score texts.
    send(3, 1);
    EXPECT_EQ(stars->getStartFrame(), 0);
    EXPECT_EQ(stars->getEndFrame(), 60);
    EXPECT_TRUE(stars->isPlaying());
    EXPECT_TRUE(hud->GetStarNode()->isVisible());
    EXPECT_FALSE(hud->GetScoreText()->isVisible());
    EXPECT_FALSE(hud->GetScoreShadow()->isVisible());

    frames(20);
    const int reached = stars->getCurrentFrame();
    send(4, 1);   // same count: the animation goes on where it was
    EXPECT_EQ(stars->getCurrentFrame(), reached);
    EXPECT_FALSE(hud->GetScoreText()->isVisible());

    // With the 20 frames before, 80 have run, which is past the end of the one-star range at 60.
    frames(60);
    EXPECT_FALSE(stars->isPlaying());
    EXPECT_FALSE(hud->GetScoreText()->isVisible()) << "texts come back with the next update, not before";
    send(5, 1);
    EXPECT_TRUE(hud->GetScoreText()->isVisible());
    EXPECT_FALSE(hud->GetStarNode()->isVisible());
    EXPECT_EQ(hud->GetScoreText()->getString(), "5");

    const std::pair<int, std::pair<int, int>> ranges[] = {{2, {70, 139}}, {3, {150, 219}}};
    // No frames run between these two sends, so the rise to 3 must replace the range 70 to 139
    // while it is still playing.
    for (const auto& [count, range] : ranges) {
        send(10 * count, count);
        EXPECT_EQ(stars->getStartFrame(), range.first) << count << " stars";
        EXPECT_EQ(stars->getEndFrame(), range.second) << count << " stars";
        EXPECT_EQ(hud->GetStarsShown(), count);
    }
}

TEST_F(Hud, BigTileHitBurstsWhereItWasHitAndCleansUp) {
    // The screen's children, the black it came in from left out (it goes by itself).
    auto children = [this] {
        // The veil may still be fading after the single frame of SetUp. Counted, it would make the
        // total drop during the waits below for a reason unrelated to the burst.
        size_t n = 0;
        for (eng::Node* child : hud->getChildren()) n += child->getName() != UIManager::kFadeInName;
        return n;
    };
    const size_t before = children();
    // Each of these sends lacks just one condition: the first has the big-tile kind but no
    // position, the second a position but another kind.
    send(1, 0, 6, eng::Vec2(0, 0), 9);
    send(2, 0, 2, eng::Vec2(300, 400), 9);
    EXPECT_EQ(children(), before) << "no burst at (0, 0) nor for other kinds";

    send(12, 0, 6, eng::Vec2(300, 400), 9);
    // The two new nodes are the "+9" label and the circle.
    ASSERT_EQ(children(), before + 2);
    EXPECT_EQ(labelsShowing("+9"), 1);
    bool circleAtHit = false;
    for (eng::Node* child : hud->getChildren()) {
        if (child->getName() == "crazy_circle") circleAtHit = child->getPosition() == eng::Vec2(300, 400);
    }
    EXPECT_TRUE(circleAtHit);
    for (eng::Node* child : hud->getChildren()) {
        if (auto* label = dynamic_cast<eng::Label*>(child)) {
            // The label floats above the hit by a varying amount: for a hit at y 400 it must lie
            // from 430 up to, but not including, 630.
            EXPECT_GE(label->getPositionY(), 400 + 30);
            EXPECT_LT(label->getPositionY(), 400 + 230);
        }
    }

    // At 60 frames a second the two seconds end at frame 120, so the checks at 118 and 122 frames
    // bracket it.
    frames(118);
    EXPECT_EQ(children(), before + 2);
    frames(4);
    EXPECT_EQ(children(), before) << "gone after two seconds";
}

TEST_F(Hud, EarnedStarsSitBesideTheScoreAndTheTopLineFollowsTheFirstPass) {
    const struct {
        int score, stars;
    } cells[] = {{0, 0}, {7, 1}, {3456, 2}, {90, 3}};
    for (const auto& c : cells) {
        send(c.score, c.stars);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(hud->GetEarnedStar(i)->isVisible(), i < c.stars) << "star " << i << " with " << c.stars << " earned";
        eng::Text* score = hud->GetScoreText();
        // The text is centred on its position, so half its scaled width gives the right edge: 100
        // wide at scale 1 around 320 ends at 370.
        const float digitsRight = score->getPositionX() + score->getContentSize().width * score->getScaleX() / 2;
        const eng::Node* first = hud->GetEarnedStar(0);
        // The star's position is relative to its parent and has to be converted before it can be
        // compared with the score's edge.
        const float starLeft = first->getParent()->convertToWorldSpace(first->getPosition()).x -
                               first->getContentSize().width * first->getScaleX() / 2;
        EXPECT_GT(starLeft, digitsRight) << "the stars stay clear of the score " << c.score;
        EXPECT_FLOAT_EQ(score->getPositionX(), 320) << "the score itself stays centred";
    }

    // The seam is shared state. The lambda below refers to a local variable, so the saved copy
    // must go back before this test returns.
    BattleSeam saved = battleSeam();
    float progress = 0.25f;
    battleSeam().getProgress = [&progress] { return progress; };
    frames(1);
    EXPECT_FLOAT_EQ(hud->GetProgress(), 0.25f);
    progress = 1.7f;   // later passes: the line stays full
    frames(1);
    EXPECT_FLOAT_EQ(hud->GetProgress(), 1.0f);
    battleSeam() = saved;
}

TEST_F(Hud, StartOfPlayHidesThePanelAndDropsTheTempoControls) {
    ASSERT_NE(UIBase::seekNodeByName(hud->GetRoot(), "Button_left"), nullptr);
    EXPECT_FALSE(UIBase::seekNodeByName(hud->GetRoot(), "Button_left")->isVisible());
    // A null payload is the signal that play has started. The tempo controls, hidden until now,
    // must then leave the tree altogether, so the lookups below find nothing.
    hud->Notify(nullptr);
    EXPECT_FALSE(hud->GetInfoPanel()->isVisible());
    for (const char* name : {"Button_left", "Button_right", "bpm_num"}) {
        EXPECT_EQ(UIBase::seekNodeByName(hud->GetRoot(), name), nullptr) << name;
    }
}

TEST_F(Hud, TapsReachTheBattleBeneathEvenOnThePanelsPills) {
    // Stands in for the table view: the scene content, under the HUD.
    eng::Node* battle = eng::Node::create();
    engine()->RunScene(battle);
    int claimed = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Returning true claims the touch. The counter rises only for taps that the HUD let through.
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
        ++claimed;
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, battle);

    eng::Node* pill = UIBase::seekNodeByName(hud->GetInfoPanel(), "Button_1");
    tapNode(pill);
    tap(eng::Vec2(320, 930));   // over the score
    EXPECT_EQ(claimed, 2);
}

TEST_F(Hud, KeysLeaveTheBattleOrTheApplication) {
    // Only the release is queued, without a press, so the HUD has to act on the key coming up.
    director()->getEventDispatcher()->queueKey(eng::kKeyBack, false);
    frames(1);
    EXPECT_EQ(pendingState(), "home");
    director()->getEventDispatcher()->queueKey(eng::kKeyMenu, false);
    frames(1);
    EXPECT_TRUE(director()->isEnded());
}

}  // namespace

namespace {

using screentest::ScreensTest;
using MainScreens = ScreensTest;

// A main screen comes in from black: the veil covers it at first and is gone after the fade,
// so a screen that went out through black is not followed by a hard cut.
TEST_F(MainScreens, AMainScreenComesInFromBlack) {
    ui()->AddUI(UI_BATTLE_MASTER);
    UIBase* screen = ui()->GetUI(UI_BATTLE_MASTER);
    ASSERT_NE(screen, nullptr);
    eng::Node* veil = screen->getChildByName(UIManager::kFadeInName);
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->getOpacity(), 255) << "black first";
    frames(8);
    // The veil is looked up by name again after each wait, since it removes itself and the earlier
    // pointer may no longer be valid.
    ASSERT_NE(screen->getChildByName(UIManager::kFadeInName), nullptr);
    const int midway = screen->getChildByName(UIManager::kFadeInName)->getOpacity();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 255) << "fading";
    // The whole fade plus two frames, on top of the 8 already run, puts this check past the end.
    frames(static_cast<int>(UIManager::kFadeInSeconds * 60) + 2);
    EXPECT_EQ(screen->getChildByName(UIManager::kFadeInName), nullptr) << "gone once faded";
}

}  // namespace
