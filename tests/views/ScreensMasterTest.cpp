// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The level select: which buttons start a level, the stars they show, the hall, and the scroll
// position kept between visits.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/UI/UIMaster.h"
#include "ScreensFixture.h"
#include "desktop/SdlInput.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/KeyNames.h"

namespace {

using screentest::ScreensTest;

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
        const float inButtonY = button->getPositionY() + view->getInnerContainerPosition().y;   // file units
        const float middle = view->getContentSize().height / 2;
        view->setInnerContainerPosition(eng::Vec2(0, view->getInnerContainerPosition().y + middle - inButtonY));
    }
    void drag(eng::Vec2 from, float dy, int steps = 6) {
        eng::EventDispatcher* input = director()->getEventDispatcher();
        input->queueTouch(eng::TouchPhase::Began, 1, from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            input->queueTouch(eng::TouchPhase::Moved, 1, from + eng::Vec2(0, dy * i / steps));
            frames(1);
        }
        input->queueTouch(eng::TouchPhase::Ended, 1, from + eng::Vec2(0, dy));
        frames(1);
    }
    static bool shown(eng::Node* root, const std::string& name) {
        eng::Node* n = UIBase::seekNodeByName(root, name);
        return n && n->isVisible();
    }
    static bool bright(eng::Node* root, const std::string& name) { return uikit::isBright(UIBase::seekNodeByName(root, name)); }
    void key(const char* name) {
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(name), true);
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(name), false);
        frames(1);
    }
    // The shipped level and music tables, for what the panel says of a level.
    void loadTables() {
        eng::FileUtil::instance().addSearchPath("res");
        CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");
        CDataManager::GetInstance()->LoadData(DB_MUSIC, "music.csv");
    }
    void TearDown() override {
        CDataManager::GetInstance()->UnloadData(DB_LEVEL);
        CDataManager::GetInstance()->UnloadData(DB_MUSIC);
        ScreensTest::TearDown();
    }
};

TEST_F(LevelSelect, ReachedLevelsStartWithATapLockedOnesDoNot) {
    levels()->SetMaxLevel(3);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    for (int level : {2, 5}) {
        bringIntoView(screen, level);
        frames(1);
        tapNode(screen->GetLevelButton(level));
        EXPECT_EQ(pendingState(), level == 2 ? "battle:2" : "") << "level " << level;
        EXPECT_EQ(shown(screen, "lock_" + std::to_string(level)), level == 5);
        EXPECT_TRUE(shown(screen, "num_" + std::to_string(level))) << "a locked level keeps its number";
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

// Where a button stands on screen, in the scroll view's own units: 0 at its lower edge.
float shownAt(UIMaster* screen, int level) {
    return screen->GetLevelButton(level)->getPositionY() + screen->GetScrollView()->getInnerContainerPosition().y;
}

TEST_F(LevelSelect, TheMapOpensAtTheMarkedLevelAndKeepsWhereItWasLeft) {
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    const float view = screen->GetScrollView()->getContentSize().height;
    EXPECT_GT(shownAt(screen, 1), view * 0.2f) << "level 1 in view for a new player";
    EXPECT_LT(shownAt(screen, 1), view * 0.8f);

    drag(eng::Vec2(320, 400), 120);
    const float moved = screen->GetScrollView()->getInnerContainerPosition().y;
    EXPECT_FLOAT_EQ(eng::Settings::instance().getFloat(UIMaster::kPosKey, 0), moved);
    eng::Settings::instance().openFile((dir() / "settings.json").string());   // what is on disk
    EXPECT_FLOAT_EQ(eng::Settings::instance().getFloat(UIMaster::kPosKey, 0), moved);
    screen = open();
    EXPECT_FLOAT_EQ(screen->GetScrollView()->getInnerContainerPosition().y, moved) << "level 1 still shows";

    // With levels 1 to 11 won the map comes to level 12, wherever it was left.
    levels()->SetMaxLevel(12);
    for (int level = 1; level <= 11; ++level) giveRecord(level, 100, 3);
    giveRecord(12, 0, 0);
    CLevelInfo info;
    levels()->LoadLeve(11, info);   // the current level is the last one played
    screen = open();
    EXPECT_EQ(screen->GetSelectedLevel(), 12);
    EXPECT_GT(shownAt(screen, 12), view * 0.2f);
    EXPECT_LT(shownAt(screen, 12), view * 0.8f);
    levels()->LoadLeve(1, info);
}

// Up and Down, the Page keys and the wheel move the selection along the road of levels, the
// panel says what the selected level is, and Return plays it only when it is open.
TEST_F(LevelSelect, KeysMoveTheSelectionAndReturnPlaysIt) {
    loadTables();
    levels()->SetMaxLevel(3);
    CLevelInfo info;
    levels()->LoadLeve(1, info);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSelectedLevel(), 1);
    EXPECT_NE(screen->GetPanelText().find("Level 1  Brother John"), std::string::npos) << screen->GetPanelText();
    EXPECT_NE(screen->GetPanelText().find("Easy"), std::string::npos) << screen->GetPanelText();
    struct Step {
        const char* key;
        int selected;
    } steps[] = {{"Down", 2}, {"Wheel Down", 3}, {"PageDown", 8}, {"Up", 7}, {"PageUp", 2}, {"Wheel Up", 1},
                 {"Up", 1}};
    for (const Step& step : steps) {
        key(step.key);
        EXPECT_EQ(screen->GetSelectedLevel(), step.selected) << step.key;
    }
    for (int i = 0; i < 30; ++i) key("PageDown");
    EXPECT_EQ(screen->GetSelectedLevel(), UIMaster::kHallLevel) << "the hall ends the road";
    EXPECT_NE(screen->GetPanelText().find("Locked: reach level 20"), std::string::npos) << screen->GetPanelText();
    key("Return");
    EXPECT_EQ(pendingState(), "") << "a locked level does not start";
    for (int i = 0; i < 30; ++i) key("PageUp");
    key("Down");
    key("Return");
    EXPECT_EQ(pendingState(), "battle:2");
}

// The mouse wheel reaches the map as the desktop delivers it: each notch a step.
TEST_F(LevelSelect, WheelNotchesFromSdlMoveTheSelection) {
    levels()->SetMaxLevel(3);
    CLevelInfo info;
    levels()->LoadLeve(1, info);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    host::SdlInput input;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;   // three notches towards the player: down the road
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    EXPECT_TRUE(input.handle(wheel, *director()->getEventDispatcher()));
    frames(1);
    EXPECT_EQ(screen->GetSelectedLevel(), 4);
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;   // a flipped wheel's sign is turned back
    input.handle(wheel, *director()->getEventDispatcher());
    frames(1);
    EXPECT_EQ(screen->GetSelectedLevel(), 5);
}

TEST_F(LevelSelect, APressThatScrollsTheMapStartsNothing) {
    levels()->SetMaxLevel(3);
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    bringIntoView(screen, 1);
    frames(1);
    drag(centreOf(screen->GetLevelButton(1)), 60);
    EXPECT_EQ(pendingState(), "");
    eng::Node* highlight = UIBase::seekNodeByName(screen->GetRoot(), "highlight");
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->getPosition(), screen->GetLevelButton(screen->GetSelectedLevel())->getPosition())
        << "the highlight stays on the selection";
}

TEST_F(LevelSelect, TheHallOpensAtLevelTwenty) {
    for (int max : {19, 20}) {
        levels()->SetMaxLevel(max);
        UIMaster* screen = open();
        ASSERT_NE(screen, nullptr);
        bringIntoView(screen, 999);
        frames(1);
        EXPECT_EQ(shown(screen->GetRoot(), "hall_title"), max == 20) << "the lock hides the title; max level " << max;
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
    BattleSeam saved = battleSeam();
    int scenes = 0;
    battleSeam().setupField = [](const CLevelInfo&) { return false; };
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

namespace {

// The light marks what to play next: the current level, or the one its win opened. The
// records add up from case to case, as a player's would.
TEST_F(LevelSelect, TheLightMarksTheLevelToPlayNext) {
    const struct {
        const char* name;
        std::vector<std::array<int, 2>> records;   // level, best stars
        int max, current, marked;
    } cases[] = {
        {"new player", {{1, 0}}, 1, 1, 1},
        {"first win", {{1, 2}, {2, 0}}, 2, 1, 2},
        {"a won level replayed, the next won too", {{2, 1}, {3, 0}}, 3, 1, 1},
        {"won, the next not open yet", {{3, 1}}, 3, 3, 3},
        {"level 20 won opens the hall", {{20, 3}}, 20, 20, 999},
    };
    for (const auto& c : cases) {
        for (const auto& [level, stars] : c.records) giveRecord(level, stars * 10, stars);
        levels()->SetMaxLevel(c.max);
        CLevelInfo info;
        ASSERT_TRUE(levels()->LoadLeve(c.current, info)) << c.name;
        UIMaster* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetMarkedLevel(), c.marked) << c.name;
        eng::Node* light = UIBase::seekNodeByName(screen->GetRoot(), "light_3");
        const eng::Vec2 at = screen->GetLevelButton(c.marked)->getPosition();
        EXPECT_FLOAT_EQ(light->getPositionX(), at.x) << c.name;
        EXPECT_FLOAT_EQ(light->getPositionY(), at.y - 150) << c.name;
    }
}

// A press starts its level when the map moved at most 10 points under the finger, in either
// direction (down to just above 10 below); the scroll view itself lets a drag of under 8 go by.
TEST_F(LevelSelect, APressStartsItsLevelWhenTheMapMovedTenPointsOrLess) {
    levels()->SetMaxLevel(3);   // level 3 can be scrolled to the middle, both ways
    const struct {
        float moved;   // world points the map moved during the press
        bool starts;
    } cases[] = {{0, true}, {9.5f, true}, {-9.5f, true}, {10.5f, false}, {-10.5f, false}};
    for (const auto& c : cases) {
        UIMaster* screen = open();
        ASSERT_NE(screen, nullptr);
        bringIntoView(screen, 3);
        frames(1);
        eng::Button* button = screen->GetLevelButton(3);
        eng::ScrollView* view = screen->GetScrollView();
        screen->buttonTouchEvent(button, eng::TouchEventType::Began);
        const float scale = view->getParent()->convertToWorldSpace(eng::Vec2(1, 0)).x -
                            view->getParent()->convertToWorldSpace(eng::Vec2(0, 0)).x;
        view->setInnerContainerPosition(view->getInnerContainerPosition() + eng::Vec2(0, c.moved / scale));
        screen->buttonTouchEvent(button, eng::TouchEventType::Ended);
        EXPECT_EQ(pendingState(), c.starts ? "battle:3" : "") << "map moved " << c.moved << " (scale " << scale << ")";
        GameStateController::shared()->reset();
        game()->TouchHome();
    }

    UIMaster* screen = open();
    bringIntoView(screen, 3);
    frames(1);
    // 3 points are about 5 of the scroll view's units, under its 8: the map stays and the press
    // is not cancelled.
    const float before = screen->GetScrollView()->getInnerContainerPosition().y;
    drag(centreOf(screen->GetLevelButton(3)), 3);
    EXPECT_FLOAT_EQ(screen->GetScrollView()->getInnerContainerPosition().y, before) << "under the scroll threshold";
    EXPECT_EQ(pendingState(), "battle:3") << "a finger that wobbles a little still starts the level";
}

TEST_F(LevelSelect, TheLightFadesInStepsOfTwoAndStopsAtItsEnds) {
    UIMaster* screen = open();
    ASSERT_NE(screen, nullptr);
    eng::Node* light = UIBase::seekNodeByName(screen->GetRoot(), "light_3");
    eng::Node* particles = UIBase::seekNodeByName(screen->GetRoot(), "partical_4");
    const struct {
        bool out;
        int steps, opacity;
    } steps[] = {{true, 1, 253}, {true, 125, 3}, {true, 1, 1}, {true, 1, 0}, {true, 3, 0},
                 {false, 1, 2}, {false, 126, 254}, {false, 1, 255}, {false, 2, 255}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.steps; ++i) s.out ? screen->lightFadeOutLogic(0.01f) : screen->lightFadeInLogic(0.01f);
        EXPECT_EQ(screen->GetLightOpacity(), s.opacity) << (s.out ? "fading out" : "fading in");
        EXPECT_EQ(light->getOpacity(), s.opacity);
        EXPECT_EQ(particles->getOpacity(), s.opacity);
    }
}

}  // namespace

