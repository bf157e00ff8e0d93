// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The result screens over the battle HUD: their texts from the record, and each button
// pressed through real touches, with the state it asks for and the report it sends.
#include <gtest/gtest.h>

#include "Game/Engine/BattleSeam.h"
#include "Game/Logic/BattleTypes.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/UI/UIBattleMaster.h"
#include "Game/UI/UIFailure.h"
#include "Game/UI/UISuccess.h"
#include "ScreensFixture.h"
#include "engine/render/Label.h"
#include "engine/scene/KeyNames.h"
#include "engine/ui/Timeline.h"

namespace {

using screentest::ScreensTest;
namespace fs = std::filesystem;

// Puts a result card over a new battle HUD, hands it a record and checks what it displays and what
// its buttons ask for. The usual path is show(), then press() or queued keys, then pendingState()
// for the requested state and the fixture's reports and shares for what was sent out. Tests that
// loop over button or key cases reset the state controller and go home first, so that one case's
// request cannot pass for the next one's. Two tests go further back: one replaces the battle
// seam's functions, the other lets the settlement itself produce the record.
class Results : public ScreensTest {
protected:
    // Shows `id` over a fresh HUD with a record of `level`, and lets its entrance finish.
    UIBase* show(eUI id, int level, int score, int best, int stars, bool saved = true) {
        // The HUD goes in first because the card lies over it, and adding both on every call gives
        // each case new screens.
        ui()->AddUI(UI_BATTLE_MASTER);
        ui()->AddUI(id);
        UIBase* screen = ui()->GetUI(id);
        EXPECT_NE(screen, nullptr);
        // A gtest ASSERT needs a void function, so the null case is reported by EXPECT and
        // returned by hand. Callers have to cope with null.
        if (!screen) return nullptr;
        CLevelRecord r;
        r.level = level;
        r.score = score;
        r.bestScore = best;
        r.stars = stars;
        r.musicName = "Canon";
        r.saved = saved;
        screen->Notify(&r);
        frames(40);
        return screen;
    }
    // A failed ASSERT in here leaves only this helper. The calling test carries on with its next
    // line.
    void press(UIBase* screen, const char* button) {
        ASSERT_NE(screen, nullptr);
        tapNode(UIBase::seekNodeByName(screen, button));
        frames(2);   // "next" and "back" act on the frame after the click
    }
    static std::string text(UIBase* screen, const char* name) {
        auto* t = dynamic_cast<eng::Text*>(UIBase::seekNodeByName(screen, name));
        return t ? t->getString() : "<none>";
    }
    static bool shown(UIBase* screen, const char* name) {
        eng::Node* n = UIBase::seekNodeByName(screen, name);
        // A node that does not exist counts as not shown, the same as a hidden one.
        return n && n->isVisible();
    }
};

TEST_F(Results, ButtonsAskForTheRightStateAndReportTheChoice) {
    struct Case {
        eUI screen;
        int level;
        const char* button;
        std::string state;
        int action;   // 0: nothing reported
    };
    // The cases at 19 and 20 cover the end of the numbered levels: 19 leads to 20 as usual, but 20
    // leads to 999 rather than 21. Going back reports nothing, and a retry is reported as 2 from
    // the success card but as 4 from the failure card.
    const Case cases[] = {
        {UI_SUCCESS, 4, "again", "battle:4", 2},
        {UI_SUCCESS, 4, "next", "battle:5", 3},
        {UI_SUCCESS, 19, "next", "battle:20", 3},
        {UI_SUCCESS, 20, "next", "battle:999", 3},
        {UI_SUCCESS, 4, "back", "home", 0},
        {UI_FAILURE, 6, "fail_again", "battle:6", 4},
        {UI_FAILURE, 6, "back", "home", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at level " + std::to_string(c.level));
        GameStateController::shared()->reset();
        game()->TouchHome();   // a current state again, so the next request waits as pending
        // Reports pile up over the cases, and the check below expects exactly one from this press.
        reports.clear();
        engine()->RunScene(eng::Node::create());   // a battle scene for "again" and "next" to pop
        UIBase* screen = show(c.screen, c.level, 30, 30, c.screen == UI_SUCCESS ? 2 : 0);
        press(screen, c.button);
        EXPECT_EQ(pendingState(), c.state);
        if (c.action) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].action, c.action);
            EXPECT_EQ(reports[0].level, c.level);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // The empty scene run above was the only one, so popping it leaves no current scene. Going
        // home is not checked for this.
        if (c.state != "home") {
            EXPECT_EQ(engine()->GetCurScene(), nullptr) << "the battle scene is popped";
        }
    }
}

TEST_F(Results, NextAfterTheLastStageSaysSoAndStartsNothing) {
    // Level 999 is the end of the road and is titled "Stage X" instead of by its number.
    UIBase* screen = show(UI_SUCCESS, 999, 80, 90, 3);
    EXPECT_EQ(text(screen, "stage"), "Stage X  Canon");
    press(screen, "next");
    EXPECT_EQ(pendingState(), "");
    EXPECT_EQ(logCount("message box: OK: The Last"), 1);
}

TEST_F(Results, SuccessShowsTheRecordStarsAndANewBest) {
    // The score equals the best, 64 and 64, which is what makes it a new best and brings out the
    // ribbon. Below, 20 against 64 keeps the 64 and hides it.
    UIBase* screen = show(UI_SUCCESS, 7, 64, 64, 2);
    EXPECT_EQ(text(screen, "stage"), "Stage 7  Canon");
    EXPECT_EQ(text(screen, "score"), "64");
    EXPECT_EQ(text(screen, "Text_3"), "64");
    EXPECT_TRUE(shown(screen, "bestsp"));
    EXPECT_TRUE(shown(screen, "star1light"));
    EXPECT_TRUE(shown(screen, "star2light"));
    EXPECT_FALSE(shown(screen, "star3light"));
    for (const char* hidden : {"reward_num", "exp_num", "reward_icon", "exp_icon"}) EXPECT_FALSE(shown(screen, hidden)) << hidden;

    UIBase* lower = show(UI_SUCCESS, 7, 20, 64, 1);
    EXPECT_EQ(text(lower, "Text_3"), "64");
    EXPECT_FALSE(shown(lower, "bestsp"));
}

// A result that did not reach the disk must not pass for kept, on either card.
TEST_F(Results, AResultThatWasNotSavedSaysSoOnTheCard) {
    for (eUI id : {UI_SUCCESS, UI_FAILURE}) {
        for (bool saved : {true, false}) {
            UIBase* screen = show(id, 3, 40, 40, id == UI_SUCCESS ? 2 : 0, saved);
            eng::Node* band = screen->getChildByTag(uikit::kNotSavedTag);
            // The band must be there exactly when the record was not saved, so both a missing
            // warning and a needless one fail.
            EXPECT_EQ(band != nullptr, !saved) << id << " saved " << saved;
        }
    }
}

// The new-best ribbon stands beside the digits, however many there are, and inside the card.
TEST_F(Results, TheNewBestRibbonKeepsClearOfTheScore) {
    for (int score : {7, 128, 4096}) {
        UIBase* screen = show(UI_SUCCESS, 1, score, score, 1);
        eng::Node* ribbon = UIBase::seekNodeByName(screen, "bestsp");
        eng::Node* digits = UIBase::seekNodeByName(screen, "score");
        eng::Node* card = UIBase::seekNodeByName(screen, "card");
        ASSERT_TRUE(ribbon && digits && card);
        ASSERT_TRUE(ribbon->isVisible());
        const float digitsRight = digits->getPositionX() + digits->getContentSize().width * digits->getScaleX() / 2;
        // The ribbon's left edge depends on its anchor: 80 wide at x 400, it starts at 360 with
        // anchor 0.5 but at 400 with anchor 0.
        const float ribbonLeft = ribbon->getPositionX() - ribbon->getAnchorPoint().x * ribbon->getContentSize().width;
        const float cardRight = card->getPositionX() + card->getContentSize().width / 2;
        // Staying inside the card comes before staying clear of the digits. If the digits end at
        // 500, the ribbon is 120 wide and the card ends at 600, then 620 does not fit and only the
        // card's edge is checked.
        if (digitsRight + ribbon->getContentSize().width < cardRight) {
            EXPECT_GT(ribbonLeft, digitsRight) << "score " << score;
        }
        EXPECT_LE(ribbonLeft + ribbon->getContentSize().width, cardRight) << "score " << score;
    }
}

TEST_F(Results, FailureShowsTheRecordAndIgnoresANullPayload) {
    UIBase* screen = show(UI_FAILURE, 3, 12, 40, 0);
    // The null payload comes after a real record, so the texts below must still be the ones from
    // that record.
    screen->Notify(nullptr);
    EXPECT_EQ(text(screen, "stage"), "Stage 3  Canon");
    EXPECT_EQ(text(screen, "score"), "12");
    EXPECT_EQ(text(screen, "Text_2"), "40");
    EXPECT_FALSE(shown(screen, "bestsp"));
    UIBase* best = show(UI_FAILURE, 3, 41, 41, 0);
    EXPECT_EQ(text(best, "Text_2"), "41");
    EXPECT_TRUE(shown(best, "bestsp"));
}

// Both cards say how much of the song was played (as the HUD's bar last showed it) and carry
// one "BEST" only; the failure card says what ended the run and shows the stars (none).
TEST_F(Results, CardsShowTheSongPlayedTheEndOfTheRunAndBestOnce) {
    BattleSeam& seam = battleSeam();
    const auto savedProgress = seam.getProgress;
    const auto savedPhase = seam.getPhase;
    float progress = 0.37f;
    int phase = PHASE_RUNNING;
    // Both lambdas refer to locals of this test, so changing progress or phase changes what the
    // HUD reads on its next frame. The saved functions have to go back before those locals end.
    seam.getProgress = [&progress] { return progress; };
    seam.getPhase = [&phase] { return phase; };
    CBattleSettlement* settlement = game()->GetBattleSettlement();
    struct Case {
        eUI id;
        const char* failText;   // the last cell the judgement booked
        int score, best;
        const char* reason;     // on the failure card
        const char* bestLabel;  // the card's "BEST" caption
    };
    const Case cases[] = {
        {UI_FAILURE, "wrong", 12, 40, "Wrong tile", "Text_1"},
        {UI_FAILURE, "miss", 41, 41, "Missed tile", "Text_1"},
        {UI_FAILURE, "", 5, 9, "A white tile or a missed black one ends the song.", "Text_1"},   // nothing booked
        {UI_SUCCESS, "", 64, 64, nullptr, "Text_2"},
        {UI_SUCCESS, "", 20, 64, nullptr, "Text_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failText) + " " + std::to_string(c.score));
        // The settlement is shared by all the cases. Without a restart, the case that books
        // nothing could still carry the "miss" of the case before it and would not show the
        // general sentence.
        settlement->restart();
        if (c.reason && c.failText[0]) {
            // A failure cell books nothing and leaves the HUD alone.
            CBlockCell cell;
            cell.kind = ROW_SINGLE;
            cell.fail = true;
            cell.text = c.failText;
            settlement->AddOperate(cell);
        }
        ui()->AddUI(UI_BATTLE_MASTER);
        // The HUD must see 0.37 during the running phase before the values drop below. The card
        // can then get its 37 % only from what the HUD last showed.
        frames(2);
        progress = 0.f;   // the field forgets its rows when the run ends; the card must not
        phase = PHASE_PREPARED;
        frames(1);
        ui()->AddUI(c.id);
        UIBase* screen = ui()->GetUI(c.id);
        ASSERT_NE(screen, nullptr);
        CLevelRecord r;
        r.level = 3;
        r.score = c.score;
        r.bestScore = c.best;
        r.stars = c.id == UI_SUCCESS ? 2 : 0;
        screen->Notify(&r);
        frames(30);
        EXPECT_EQ(dynamic_cast<eng::Label*>(UIBase::seekNodeByName(screen, "song_percent"))->getString(), "37 %");
        // The bar is filled by scaling it, so its horizontal scale is the fraction played.
        EXPECT_NEAR(UIBase::seekNodeByName(screen, "song_fill")->getScaleX(), 0.37f, 1e-4);
        // The ribbon and the "BEST" caption exclude each other: 41 of 41 shows the ribbon, 12 of
        // 40 the caption.
        const bool newBest = c.score == c.best;
        EXPECT_EQ(shown(screen, "bestsp"), newBest);
        EXPECT_EQ(shown(screen, c.bestLabel), !newBest) << "BEST said once";
        if (c.reason) {
            EXPECT_EQ(text(screen, "fail_hint"), c.reason);
            ASSERT_NE(UIBase::seekNodeByName(screen, "star_row"), nullptr);
        }
        // The next case's HUD must again find a running song at 0.37.
        progress = 0.37f;
        phase = PHASE_RUNNING;
    }
    seam.getProgress = savedProgress;
    seam.getPhase = savedPhase;
}

TEST_F(Results, ShareTwiceCapturesOnceAndSharesTheSameFileTwice) {
    useRenderer();
    auto* screen = dynamic_cast<UISuccess*>(show(UI_SUCCESS, 2, 55, 60, 1));
    ASSERT_NE(screen, nullptr);
    press(screen, "share");
    frames(3);
    ASSERT_TRUE(screen->IsScreenshotTaken());
    // The name is taken before the second press, so the path check below shows that the second
    // share used the first capture.
    const std::string name = screen->GetScreenshotName();
    // Finding the text at position 0 makes this a test of the prefix only; the rest of the name is
    // left open.
    EXPECT_EQ(name.rfind("screenShot_", 0), 0u);
    EXPECT_TRUE(fs::exists(dir() / name)) << "the capture is in the writable directory";
    press(screen, "share");

    ASSERT_EQ(shares.size(), 2u);
    for (const auto& share : shares) {
        EXPECT_EQ(share.score, 55);
        EXPECT_EQ(share.music, "Canon");
        EXPECT_EQ(fs::path(share.path), dir() / name);
    }
    ASSERT_EQ(reports.size(), 2u);
    // Both presses are reported as action 1, including the one that needed no new capture.
    EXPECT_EQ(reports[0].action, 1);
    EXPECT_EQ(reports[1].action, 1);
}

TEST_F(Results, ResultScreensTakeEveryTouchFromTheBattleBeneath) {
    eng::Node* battle = eng::Node::create();
    engine()->RunScene(battle);
    int claimed = 0;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // One expression both counts the touch and claims it, since the count is above 0 after the
    // increment.
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) { return ++claimed > 0; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, battle);
    for (eUI id : {UI_SUCCESS, UI_FAILURE}) {
        show(id, 1, 5, 5, id == UI_SUCCESS ? 1 : 0);
        tap(eng::Vec2(20, 20));
    }
    // The counter runs over both cards, so a single tap getting through either of them fails the
    // test.
    EXPECT_EQ(claimed, 0);
}

}  // namespace

// The logic's own settlement, through the screen manager: the HUD takes the running score, and
// the battle's end shows the result screen its stars call for, with the record.
TEST_F(Results, TheLogicsSettlementShowsItsResultsThroughTheScreenManager) {
    // Level 3 lies just beyond the highest open level, so the record looked up at the end has to
    // come from the success on level 2.
    levels()->SetMaxLevel(2);
    CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");   // the star thresholds
    CBattleSettlement* settlement = game()->GetBattleSettlement();
    ASSERT_NE(settlement, nullptr);

    struct Case {
        int innings;
        eUI shownScreen;
        const char* log;
    };
    // The number of innings decides the outcome: none earns no star and ends on the failure card,
    // two are enough for the success card. The log texts differ, so each is expected exactly once.
    for (const Case& c : {Case{0, UI_FAILURE, "error:  UI, Failure...2"}, Case{2, UI_SUCCESS, "error:  UI, Success...2"}}) {
        SCOPED_TRACE(c.innings);
        ui()->AddUI(UI_BATTLE_MASTER);
        settlement->GiveBattle(2, 150, 1.0f);
        for (int i = 0; i < c.innings; ++i) settlement->Inning();
        CBlockCell tap;
        tap.kind = ROW_SINGLE;
        settlement->AddOperate(tap);
        frames(1);
        auto* hud = dynamic_cast<UIBattleMaster*>(ui()->GetUI(UI_BATTLE_MASTER));
        ASSERT_NE(hud, nullptr) << "the HUD is the main screen";
        // The expected text comes from the settlement rather than a fixed number, so the check
        // holds whatever a tap is worth.
        EXPECT_EQ(hud->GetScoreText()->getString(), std::to_string(settlement->GetScore()))
            << "the HUD follows the settlement";

        settlement->battleOver();
        frames(40);
        EXPECT_EQ(logCount(c.log), 1);
        UIBase* screen = ui()->GetUI(c.shownScreen);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(text(screen, "score"), std::to_string(settlement->GetScore()));
        // The song's name follows the stage on the same line, so only the beginning is compared.
        EXPECT_EQ(text(screen, "stage").rfind("Stage 2", 0), 0u) << text(screen, "stage");
    }
    EXPECT_NE(game()->GetLevelRecord(3), nullptr) << "the success unlocked the next level";
    CDataManager::GetInstance()->UnloadData(DB_LEVEL);
}

namespace {

// The keyboard on the result screens: Return presses the first button, the arrows move along.
class ResultKeys : public Results {};

TEST_F(ResultKeys, ReturnAndTheArrowsPressTheButtons) {
    struct Case {
        eUI screen;
        std::vector<const char*> keys;
        std::string state;
    };
    // With level 4 shown, the states reveal the button order: next, again and back on the success
    // card, retry and back on the failure card. Space presses like Return, and Down moves along
    // like Right.
    const Case cases[] = {
        {UI_SUCCESS, {"Return"}, "battle:5"},
        {UI_SUCCESS, {"Right", "Return"}, "battle:4"},
        {UI_SUCCESS, {"Right", "Right", "Space"}, "home"},
        {UI_FAILURE, {"Return"}, "battle:4"},
        {UI_FAILURE, {"Down", "Return"}, "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen) + " " + c.keys.back() + " after " + std::to_string(c.keys.size() - 1));
        GameStateController::shared()->reset();
        game()->TouchHome();
        engine()->RunScene(eng::Node::create());
        UIBase* screen = show(c.screen, 4, 30, 30, c.screen == UI_SUCCESS ? 2 : 0);
        ASSERT_NE(screen, nullptr);
        for (const char* k : c.keys) {
            // Press and release go into the same frame, and each key gets a frame of its own, so
            // an arrow has moved the selection before Return arrives.
            director()->getEventDispatcher()->queueKey(eng::keyCodeForName(k), true);
            director()->getEventDispatcher()->queueKey(eng::keyCodeForName(k), false);
            frames(1);
        }
        // As in press(), the button's action may come a frame after the click.
        frames(2);
        EXPECT_EQ(pendingState(), c.state);
    }
}

}  // namespace
