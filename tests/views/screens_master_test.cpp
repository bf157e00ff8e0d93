// The level select: which buttons start a level, the stars they show, the hall, and the scroll
// position kept between visits.
#include <gtest/gtest.h>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/UI/UIMaster.h"
#include "ScreensFixture.h"

namespace {

using screentest::ScreensTest;

// Drives the level select screen through simulated touches and checks the state the game then has
// pending, such as "battle:2", or the nodes the screen shows. Each test sets the player's progress
// first where it matters, then opens the screen, so that the screen is built from that progress. A
// tap only reaches a level button once the map is scrolled to it, hence the calls to bringIntoView
// and a frame before tapping.
class LevelSelect : public ScreensTest {
protected:
    UIMaster* open() {
        ui()->AddUI(UI_MASTER);
        frames(1);
        return dynamic_cast<UIMaster*>(ui()->GetUI(UI_MASTER));
    }
    // Brings `level`'s button into the middle of the screen.
    void bringIntoView(UIMaster* screen, int level) {
        eng::Button* button = screen->GetLevelButton(level);
        eng::ScrollView* view = screen->GetScrollView();
        // A button's place in the view is its place in the container plus the container's offset;
        // the offset then changes by what is missing to the middle. With the button at 900, the
        // offset at -200 and a view 960 high, the button sits at 700, so the offset becomes -200 +
        // 480 - 700 = -420 and the button lands on 480.
        const float inButtonY = button->getPositionY() + view->getInnerContainerPosition().y;   // file units
        const float middle = view->getContentSize().height / 2;
        view->setInnerContainerPosition(eng::Vec2(0, view->getInnerContainerPosition().y + middle - inButtonY));
    }
    void drag(eng::Vec2 from, float dy, int steps = 6) {
        eng::EventDispatcher* input = director()->getEventDispatcher();
        input->queueTouch(eng::TouchPhase::Began, 1, from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            // Each move is measured from the start point, not from the last move: 240 in 6 steps
            // gives offsets of 40, 80 and so on up to 240, with a frame run after each.
            input->queueTouch(eng::TouchPhase::Moved, 1, from + eng::Vec2(0, dy * i / steps));
            frames(1);
        }
        input->queueTouch(eng::TouchPhase::Ended, 1, from + eng::Vec2(0, dy));
        frames(1);
    }
    static bool shown(eng::Node* root, const std::string& name) {
        eng::Node* n = UIBase::seekNodeByName(root, name);
        // A name that is not found counts as hidden, so a false result alone does not prove that
        // the node exists.
        return n && n->isVisible();
    }
    static bool bright(eng::Node* root, const std::string& name) { return uikit::isBright(UIBase::seekNodeByName(root, name)); }
};

TEST_F(LevelSelect, ReachedLevelsStartWithATapLockedOnesDoNot) {
    levels()->SetMaxLevel(3);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    // With level 3 as the highest reached, 2 is open and 5 is locked.
    for (int level : {2, 5}) {
        bringIntoView(screen, level);
        frames(1);
        tapNode(screen->GetLevelButton(level));
        EXPECT_EQ(pendingState(), level == 2 ? "battle:2" : "") << "level " << level;
        EXPECT_EQ(shown(screen, "lock_" + std::to_string(level)), level == 5);
        EXPECT_EQ(shown(screen, "num_" + std::to_string(level)), level == 2) << "the lock hides the number";
        // Without this the "battle:2" left by the first pass would still be pending when level 5
        // expects nothing.
        GameStateController::shared()->reset();
        game()->TouchHome();
        screen = open();
    }
}

TEST_F(LevelSelect, StarsShowTheBestEarnedAndPlayedLevelsDimTheirMarkers) {
    levels()->SetMaxLevel(4);
    giveRecord(1, 25, 1);
    giveRecord(2, 40, 3);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    eng::Node* root = screen->GetRoot();
    EXPECT_TRUE(shown(root, "star1_1") && shown(root, "star2_1") && shown(root, "star3_1"));
    EXPECT_TRUE(bright(root, "star1_1"));
    EXPECT_FALSE(bright(root, "star2_1"));
    EXPECT_FALSE(bright(root, "star3_1"));
    EXPECT_TRUE(bright(root, "star1_2") && bright(root, "star2_2") && bright(root, "star3_2"));
    EXPECT_FALSE(shown(root, "star1_3")) << "a reached level without stars shows none";
    EXPECT_FALSE(bright(root, "level0_1"));
    EXPECT_FALSE(bright(root, "level1_1"));
    EXPECT_TRUE(bright(root, "level0_3")) << "not played yet";
}

TEST_F(LevelSelect, ScrollPositionStartsAtTheDefaultAndSurvivesTheNextVisit) {
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->GetScrollView()->getInnerContainerPosition().y, UIMaster::kDefaultPos);

    drag(eng::Vec2(320, 300), 240);
    const float moved = screen->GetScrollView()->getInnerContainerPosition().y;
    EXPECT_GT(moved, UIMaster::kDefaultPos + 100);
    EXPECT_FLOAT_EQ(eng::Settings::instance().getFloat(UIMaster::kPosKey, 0), moved);
    // The check above could pass on the value in memory; reading the file again shows that the
    // drag also saved it.
    eng::Settings::instance().openFile((dir() / "settings.json").string());   // what is on disk
    EXPECT_FLOAT_EQ(eng::Settings::instance().getFloat(UIMaster::kPosKey, 0), moved);

    screen = open();
    EXPECT_FLOAT_EQ(screen->GetScrollView()->getInnerContainerPosition().y, moved);
}

TEST_F(LevelSelect, APressThatScrollsTheMapStartsNothing) {
    levels()->SetMaxLevel(3);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    bringIntoView(screen, 1);
    frames(1);
    // The press begins on level 1, which is open, so only the scrolling can keep the battle from
    // starting.
    drag(centreOf(screen->GetLevelButton(1)), 60);
    EXPECT_EQ(pendingState(), "");
    EXPECT_FALSE(shown(screen->GetRoot(), "highlight"));
}

TEST_F(LevelSelect, TheHallOpensAtLevelTwenty) {
    // 19 must come first: the pending state is not reset between passes, and a "battle:999" from
    // 20 would fail the check for 19.
    for (int max : {19, 20}) {
        levels()->SetMaxLevel(max);
        UIMaster* screen = open();
        ASSERT_NE(screen, nullptr);
        bringIntoView(screen, 999);
        frames(1);
        tapNode(screen->GetLevelButton(999));
        EXPECT_EQ(pendingState(), max == 20 ? "battle:999" : "") << "max level " << max;
    }
}

TEST_F(LevelSelect, FeedbackButtonForcesThePrompt) {
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    tapNode(UIBase::seekNodeByName(screen->GetRoot(), "Button_feedBack"));
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_TRUE(feedbacks[0]);
}

}  // namespace

// A level whose song gives the battle nothing to play sends the player back to the map
// instead of starting an empty battle.
TEST_F(LevelSelect, ALevelWithoutMusicLeadsBackHome) {
    CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");
    // The seam is shared beyond this test, so it is put back at the end. The checks in between are
    // EXPECTs, which carry on after a failure and so still reach that line.
    BattleSeam saved = battleSeam();
    int scenes = 0;
    battleSeam().setupField = [](const CLevelInfo&) { return false; };
    // Holds a reference to the local counter, so it must not stay in the seam after the test
    // returns.
    battleSeam().createScene = [&scenes]() -> eng::Node* {
        ++scenes;
        return nullptr;
    };
    game()->TouchLevel(1);
    frames(8);   // the switch happens on the first tick at least 0.1 s later
    EXPECT_EQ(logCount("battle: level 1 has no music to play"), 1);
    EXPECT_EQ(scenes, 0) << "no battle scene for an empty battle";
    EXPECT_EQ(pendingState(), "home");
    battleSeam() = saved;
    CDataManager::GetInstance()->UnloadData(DB_LEVEL);
}
