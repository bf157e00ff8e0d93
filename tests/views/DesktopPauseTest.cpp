// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Pausing a battle on the desktop, played through the real states and screens: P shows the
// overlay and the battle stands still under it; Resume brings it back realigned, waiting for
// the next correct tap; Levels and the back key go home; no pause outside a battle.
#include <gtest/gtest.h>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/UI/UIPause.h"
#include "ScreensFixture.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/KeyNames.h"

namespace {

using screentest::ScreensTest;

// Runs level 1 through the real game states instead of building a battle by hand, so pausing,
// resuming and leaving take the same path as in play. Tests watch three things: UIPause::Shown()
// for the overlay, the battle's clock and phase for movement, and pendingState() for a requested
// change of screen.
class PauseOverlay : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res");
        for (auto [id, file] :
             {std::pair{DB_LEVEL, "level.csv"}, {DB_MUSIC, "music.csv"}, {DB_ANIMATION, "Animation.csv"}})
            CDataManager::GetInstance()->LoadData(id, file);
        PlayerPrefs::reload();
        // Copied before installBattleScene() so that TearDown can put the earlier seam back for
        // other screen tests.
        saved_ = battleSeam();
        installBattleScene();
        game()->TouchLevel(1);
        // Entering the level takes some frames to carry out; the check below fails if the battle
        // scene has not arrived by then.
        frames(10);
        ASSERT_NE(battle(), nullptr) << "the battle of level 1 is on";
    }
    void TearDown() override {
        battleSeam() = saved_;
        BattleField::getInstance()->reset();
        for (auto id : {DB_LEVEL, DB_MUSIC, DB_ANIMATION}) CDataManager::GetInstance()->UnloadData(id);
        ScreensTest::TearDown();
    }
    // Searches the direct children of the current scene, and returns null when there is no scene
    // or it holds no battle. Look it up again after leaving a level, since a re-entered battle
    // need not be the same layer.
    static BattleMainLayer* battle() {
        eng::Node* scene = engine()->GetCurScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<BattleMainLayer*>(child)) return layer;
        return nullptr;
    }
    static BattleField* field() { return BattleField::getInstance(); }
    // Press and release are queued together and delivered in one frame, so this is always a tap
    // and cannot hold a long tile.
    void key(const char* name) {
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(name), true);
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(name), false);
        frames(1);
    }
    // Presses the key of the next row to tap and lets the judgement run.
    void playNext() {
        // Picks the first untouched row and the lowest column with a tile, then sends the key set
        // for it in the preferences: lattice 4 means keys[2]. A double row would get only half its
        // tiles. With no untouched row, no key is sent.
        auto* table = static_cast<TableNode*>(field()->getNode("tableNode"));
        for (int i = 0; i < table->getSize(); ++i) {
            RowNode* r = table->getChildByIndex(i);
            if (r->getIsTouched()) continue;
            for (int c = 0; c < 4; ++c)
                if (r->getLattice() & (1u << c)) {
                    key(PlayerPrefs::current().keys[static_cast<size_t>(c)].c_str());
                    frames(1);
                    return;
                }
        }
    }
    BattleSeam saved_;
};

TEST_F(PauseOverlay, PStopsTheBattleAndResumeWaitsForTheNextTap) {
    playNext();  // the start tile: the table runs
    frames(20);
    ASSERT_EQ(field()->getPhase(), PHASE_RUNNING);
    key("P");
    ASSERT_NE(UIPause::Shown(), nullptr) << "the overlay is up";
    const float clock = battle()->getClock();
    frames(30);
    EXPECT_FLOAT_EQ(battle()->getClock(), clock) << "the battle stands still while paused";
    // This is the correct key for the next row, so a press leaking through the overlay could play
    // a tile and start the clock.
    playNext();
    EXPECT_FLOAT_EQ(battle()->getClock(), clock) << "column keys play nothing while paused";
    EXPECT_FALSE(field()->getIsDead()) << "nor do they lose";

    key("Space");
    EXPECT_EQ(UIPause::Shown(), nullptr) << "Space resumes";
    frames(2);
    EXPECT_EQ(field()->getPhase(), PHASE_ALIGNED) << "realigned like a return from the background";
    // Read afresh, because realigning may move the clock; the wait is measured from here and not
    // from the value at the pause.
    const float aligned = battle()->getClock();
    frames(30);
    EXPECT_FLOAT_EQ(battle()->getClock(), aligned) << "and it waits for the next tap";
    EXPECT_FALSE(field()->getIsDead()) << "nothing scrolled away while waiting";
    playNext();
    frames(2);
    EXPECT_EQ(field()->getPhase(), PHASE_RUNNING) << "the next correct tap runs the battle again";
    EXPECT_GT(battle()->getClock(), aligned);
}

TEST_F(PauseOverlay, ButtonsAndKeysOfTheOverlay) {
    key("P");
    UIPause* pause = UIPause::Shown();
    ASSERT_NE(pause, nullptr) << "a battle can be paused before its first tap";
    EXPECT_EQ(pause->GetFocus(), 0) << "Resume has the focus";
    key("Down");
    EXPECT_EQ(pause->GetFocus(), 1);
    // Focus has moved off Resume, so the overlay closing comes from the click itself and not from
    // the focused button.
    tapNode(pause->GetResumeButton());
    EXPECT_EQ(UIPause::Shown(), nullptr) << "a click on Resume";
    EXPECT_EQ(field()->getPhase(), PHASE_PREPARED) << "before the first tap there is nothing to realign";

    key("P");
    ASSERT_NE(UIPause::Shown(), nullptr);
    // Queued by code, since key() takes only key names.
    director()->getEventDispatcher()->queueKey(eng::kKeyBack, true);
    director()->getEventDispatcher()->queueKey(eng::kKeyBack, false);
    frames(1);
    EXPECT_EQ(pendingState(), "home") << "the back key goes to the level select, as it does in a battle";
}

TEST_F(PauseOverlay, EscapePausesAndLeavesFromTheOverlayWhileTheBackKeyLeavesAtOnce) {
    auto back = [this] {
        director()->getEventDispatcher()->queueKey(eng::kKeyBack, true);
        director()->getEventDispatcher()->queueKey(eng::kKeyBack, false);
        frames(1);
    };
    // Before the first tap, while running, and while the board waits after a resume.
    key("Escape");
    ASSERT_NE(UIPause::Shown(), nullptr) << "Escape before the first tap pauses";
    EXPECT_EQ(pendingState(), "") << "the release of the Escape that opened the overlay leaves it up";
    // P also closes an open overlay. No tile has been tapped yet, so the playNext() that follows
    // hits the start tile and sets the table running.
    key("P");
    playNext();
    frames(3);
    ASSERT_EQ(field()->getPhase(), PHASE_RUNNING);
    key("Escape");
    ASSERT_NE(UIPause::Shown(), nullptr) << "Escape in a running battle pauses";
    // The same key as before, but the table has run this time, so resuming realigns it and leaves
    // the phase at PHASE_ALIGNED.
    key("P");
    frames(2);
    ASSERT_EQ(field()->getPhase(), PHASE_ALIGNED) << "resumed: the board waits for the next tap";
    key("Escape");
    ASSERT_NE(UIPause::Shown(), nullptr) << "Escape while the board waits pauses";
    EXPECT_EQ(pendingState(), "");
    key("Escape");
    EXPECT_EQ(pendingState(), "home") << "Escape on the overlay goes to the level select";

    // The request for home is only pending until frames run; the level select has to be in place
    // before a level is touched again.
    frames(10);
    game()->TouchLevel(1);
    frames(10);
    ASSERT_NE(battle(), nullptr);
    back();
    // No overlay in between: this is what sets the back key apart from Escape.
    EXPECT_EQ(UIPause::Shown(), nullptr);
    EXPECT_EQ(pendingState(), "home") << "the back key (Backspace, the controller's Back) leaves the battle";
}

TEST_F(PauseOverlay, LevelsGoesHomeAndTheLevelSelectHasNoPause) {
    key("P");
    ASSERT_NE(UIPause::Shown(), nullptr);
    // Down moves the focus from Resume to Levels, and Return presses whichever button has it.
    key("Down");
    key("Return");
    EXPECT_EQ(pendingState(), "home");
    frames(10);
    ASSERT_NE(ui()->GetUI(UI_MASTER), nullptr);
    // Called directly as well as through P below, so both the function and the key are shown to do
    // nothing on the level select.
    EXPECT_FALSE(UIPause::PauseBattle()) << "no battle, no pause";
    key("P");
    EXPECT_EQ(UIPause::Shown(), nullptr);
}

TEST_F(PauseOverlay, LosingFocusPausesAndComingBackKeepsTheOverlay) {
    playNext();
    frames(5);
    // What the host's background hook does on a focus loss, then on the way back.
    client()->SleepGame();
    EXPECT_TRUE(UIPause::PauseBattle());
    // The overlay is already up when the game wakes, so waking must not set the battle moving
    // beneath it; the clock check below covers that.
    client()->AwakeGame();
    UIPause::KeepQuietWhileShown();
    ASSERT_NE(UIPause::Shown(), nullptr) << "coming back shows the overlay, not the running battle";
    const float clock = battle()->getClock();
    frames(20);
    EXPECT_FLOAT_EQ(battle()->getClock(), clock);
    // Nothing has moved the focus since the overlay opened, so it is still on Resume.
    key("Return");
    EXPECT_EQ(UIPause::Shown(), nullptr) << "Return presses Resume";
}

}  // namespace
