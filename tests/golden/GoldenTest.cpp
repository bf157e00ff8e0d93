// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The screens and the battle as the player sees them, each compared with a reviewed reference
// picture under tests/golden/data (see GoldenImage.h for the tolerance, and
// scripts/update_goldens.sh to take new references after a deliberate change).
//
// The battle moments use the four looping backgrounds between them, so every background is
// seen behind the field at least once.
#include "golden/GoldenGame.h"

#include "Game/Core/view/PlayHintLayer.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/UI/UIBase.h"
#include "Game/UI/UIPause.h"
#include "Game/UI/UISettings.h"
#include "Game/UI/eUI.h"

namespace {

using golden::GoldenGame;

// ---- Screens ------------------------------------------------------------------------------

TEST_F(GoldenGame, TitleScreen) {
    game()->TouchStartup();
    frames(40);
    snap("title");
}

TEST_F(GoldenGame, LevelSelectOfANewPlayer) {
    game()->TouchHome();
    frames(30);
    snap("level_select_new");
}

// After the first win the light marks the level that win opened.
TEST_F(GoldenGame, LevelSelectAfterTheFirstWin) {
    record(1, 36, 2);
    record(2, 0, 0);
    CLevelManager::GetInstance()->SetMaxLevel(2);
    CLevelInfo info;
    ASSERT_TRUE(CLevelManager::GetInstance()->LoadLeve(1, info));   // level 1 was the one played
    game()->TouchHome();
    frames(30);
    snap("level_select_after_win");
}

// Nineteen levels open, scrolled down to the hall: level 20 and the hall show their locks.
TEST_F(GoldenGame, LevelSelectScrolledToTheHall) {
    for (int level = 1; level <= 19; ++level) record(level, 10 * level, 1 + level % 3);
    CLevelManager::GetInstance()->SetMaxLevel(19);
    game()->TouchHome();
    frames(2);
    for (int drag = 0; drag < 3; ++drag) {
        eng::Vec2 at(320, 200);   // above the level panel, which takes its own touches
        press(1, at);
        frames(1);
        for (int step = 0; step < 12; ++step) {
            at.y += 60;
            director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Moved, 1, at);
            frames(1);
        }
        lift(1, at);
        frames(60);
    }
    snap("level_select_scrolled");
}

// ---- The battle of level 1 ------------------------------------------------------------------

TEST_F(GoldenGame, BattleStartTile) {
    enterBattle(1);
    frames(20);
    snap("battle_start");
}

// Level 1 has half-height rows; the HUD shows the score, its stars and the progress line.
TEST_F(GoldenGame, BattleHalfHeightRows) {
    enterBattle(1);
    // Until an untouched half-height row stands low on the screen.
    playUntil(
        [this] {
            for (BattleRowLayer* view : battle()->getTableLayer()->getRows()) {
                const RowNode* r = view->getBindNode();
                const float y = onRow(view, 0, 0).y;
                if (!r->getIsTouched() && r->getHeight() < 0.9f && y > 100 && y < 400) return true;
            }
            return false;
        },
        1200);
    frames(3);
    snap("battle_half_rows");
}

// A second after the first star: the star has joined the score, the line is further along.
TEST_F(GoldenGame, BattleFirstStarEarned) {
    enterBattle(1);
    playUntil([] { return game()->GetBattleSettlement()->GetStars() >= 1; }, 3000);
    int after = 0;
    playUntil([&] { return ++after > 70; }, 100);
    snap("battle_first_star");
}

TEST_F(GoldenGame, FailureCellAndFailureScreen) {
    enterBattle(1);
    int waited = 0;
    playUntil([&] { return ++waited > 90; }, 600);
    BattleRowLayer* view = nextRow();
    ASSERT_NE(view, nullptr);
    const eng::Vec2 wrong = onRow(view, firstColumn(static_cast<unsigned>(view->getBindNode()->getLattice()), false));
    press(1, wrong);
    frames(1);
    lift(1, wrong);
    for (int f = 0; f < 30 && !(view->getDeadTile() && view->getDeadTile()->isVisible()); ++f) frames(1);
    ASSERT_TRUE(view->getDeadTile()->isVisible()) << "the miss picture blinks";
    snap("battle_failure_cell");
    frames(150);
    ASSERT_NE(ui()->GetUI(UI_FAILURE), nullptr);
    snap("failure_screen");
}

TEST_F(GoldenGame, SuccessScreen) {
    // Over a standing battle, as the settlement shows it when a run ends.
    enterBattle(1);
    frames(10);
    CLevelRecord r;
    r.level = 1;
    r.score = 128;
    r.bestScore = 128;
    r.stars = 2;
    r.bestStars = 2;
    r.musicName = "Brother John";
    ui()->AddUI(UI_SUCCESS);
    UIBase* screen = ui()->GetUI(UI_SUCCESS);
    ASSERT_NE(screen, nullptr);
    screen->Notify(&r);
    frames(120);
    snap("success_screen");
}

// ---- Tile kinds, on songs written for them --------------------------------------------------

constexpr const char* kTail = "e1[L];f1[L];g1[L];a1[L];b1[L];c2[L];d2[L];e2[L];f2[L];g2[L];a2[L];b2[L]";

TEST_F(GoldenGame, LongTileHeld) {
    useSong(std::string("c1[L];d1[L];c1[KL];") + kTail, 120, 0.5f, 2, 1000);
    enterBattle(1);
    playUntil([this] { return nextRow() && nextRow()->getBindNode()->getType() == ROW_LONG; }, 600);
    while (onRow(nextRow(), 0, 0).y > 60) frames(1);
    BattleRowLayer* view = nextRow();
    const eng::Vec2 at = onRow(view, firstColumn(static_cast<unsigned>(view->getBindNode()->getLattice()), true), 0.4f);
    press(1, at);
    frames(18);   // about halfway up the tile at four rows a second
    snap("battle_long_held");
}

TEST_F(GoldenGame, BigTileAfterItsFirstTap) {
    useSong(std::string("c1[L];d1[L];3<e1[L],f1[L],g1[L],a1[L]>;") + kTail, 120, 0.5f, 3);
    enterBattle(1);
    playUntil([this] { return nextRow() && nextRow()->getBindNode()->getType() == ROW_BIG; }, 600);
    while (onRow(nextRow(), 0, 0).y > 120) frames(1);
    const eng::Vec2 at = onRow(nextRow(), 1, 1.0f);
    press(1, at);
    frames(1);
    lift(1, at);
    frames(2);
    snap("battle_big_tile");
}

TEST_F(GoldenGame, DoubleRows) {
    useSong(std::string("c1[L];d1[L];5<c1[L],e1[L]>;5<d1[L],f1[L]>;") + kTail, 120, 0.5f, 4);
    enterBattle(1);
    playUntil([this] { return nextRow() && nextRow()->getBindNode()->getType() == ROW_DOUBLE; }, 600);
    while (onRow(nextRow(), 0, 0).y > 100) frames(1);
    snap("battle_double_rows");
}

// The column keys belong to a player's first battles: once a level is won they are not shown.
TEST_F(GoldenGame, ColumnKeysShowUntilALevelIsWon) {
    enterBattle(1);
    ASSERT_NE(battle()->getPlayHints(), nullptr);
    EXPECT_TRUE(battle()->getPlayHints()->ShowsKeys()) << "a new player";
    record(1, 36, 1);
    game()->TouchHome();
    frames(10);
    enterBattle(1);
    EXPECT_FALSE(battle()->getPlayHints()->ShowsKeys()) << "after the first star";
}

// ---- The desktop's own screens -------------------------------------------------------------

TEST_F(GoldenGame, SettingsOverTheLevelSelect) {
    PlayerPrefs::reload();   // the defaults: nothing stored in this test's home
    game()->TouchHome();
    frames(5);
    UISettings::Open();
    frames(20);
    ASSERT_NE(ui()->GetUI(UI_SETTINGS), nullptr);
    snap("settings");
}

TEST_F(GoldenGame, PauseOverTheBattle) {
    enterBattle(1);
    int waited = 0;
    playUntil([&] { return ++waited > 60; }, 200);
    ASSERT_TRUE(UIPause::PauseBattle());
    frames(20);
    snap("battle_paused");
}

}  // namespace
