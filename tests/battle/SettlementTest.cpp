// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The settlement: points by kind, stars, best results kept, failure and success paths.
#include "BattleRig.h"
#include "Game/Logic/CPlayerManger.h"

#include <fstream>
#include <iterator>

using namespace battletest;

namespace {

using Settlement = BattleTest;

// Sets the three fields the point cases vary and leaves the rest of the cell at its defaults. A
// test that needs a failing cell sets the flag and the position code itself.
CBlockCell cell(int kind, int a, int b) {
    CBlockCell c;
    c.kind = kind;
    c.a = a;
    c.b = b;
    return c;
}

}  // namespace

// The cases share one battle, so the score builds up across them: 1, 5, 7, 8, 12, 14 and again 14
// after the blank.
TEST_F(Settlement, PointsByKind) {
    settlement_.GiveBattle(1, 120, 0.5f);
    EXPECT_EQ(settlement_.getBaseScore(), 30);
    EXPECT_EQ(settlement_.GetMusicName(), "Every Tile");
    struct Case {
        int kind, a, b, points, lastPoints;
    };
    // Last points is not simply the points just earned. Long and big cells report them there,
    // while single, double and double-long cells add to the score and still leave 0.
    for (const Case& c : {Case{ROW_SINGLE, 1, 1, 1, 0}, Case{ROW_LONG, 1, 3, 4, 4}, Case{ROW_LONG, 0, 2, 2, 2},
                          Case{ROW_BIG, 1, 1, 1, 1}, Case{ROW_DOUBLE, 1, 2, 4, 0}, Case{ROW_DOUBLE_LONG, 0, 2, 2, 0},
                          Case{ROW_BLANK, 1, 1, 0, 0}}) {
        settlement_.AddOperatePos(eng::Vec2(5, 6));
        // Both values are taken before the call because the battle keeps running, so each case is
        // judged by its own change.
        const int score = settlement_.GetScore();
        const size_t huds = hud_.huds.size();
        EXPECT_EQ(settlement_.AddOperate(cell(c.kind, c.a, c.b)), c.points) << c.kind;
        EXPECT_EQ(settlement_.GetScore(), score + c.points);
        EXPECT_EQ(settlement_.GetLastPoints(), c.lastPoints) << c.kind;
        EXPECT_EQ(hud_.huds.size(), huds + 1);   // every cell reaches the HUD
        EXPECT_EQ(hud_.huds.back().lastKind, c.kind);
    }
    // A short hold clears the touch position.
    settlement_.AddOperatePos(eng::Vec2(5, 6));
    settlement_.AddOperate(cell(ROW_LONG, 0, 1));
    EXPECT_EQ(settlement_.GetTouchPos().x, 0.0f);
}

// The big cell first earns 3 points, so the failing cell can be seen to leave both the score and
// the last points at 3 instead of clearing them.
TEST_F(Settlement, FailCellRecordsKindAndCodeOnly) {
    settlement_.GiveBattle(1, 120, 0.5f);
    settlement_.AddOperate(cell(ROW_BIG, 1, 3));
    CBlockCell fail = cell(ROW_LONG, 0, 0);
    fail.fail = true;
    fail.positionCode = 203004;
    EXPECT_EQ(settlement_.AddOperate(fail), 0);
    EXPECT_EQ(settlement_.GetScore(), 3);
    EXPECT_EQ(settlement_.GetLastPoints(), 3);
    EXPECT_EQ(settlement_.GetLastKind(), ROW_LONG);
    EXPECT_EQ(settlement_.GetPositionCode(), 203004);
}

TEST_F(Settlement, StarsFromInnings) {
    // Level 1 of the fixture needs 2, 4 and 6 innings.
    struct Case {
        int innings, stars, screen;
    };
    // The cases sit on and between the thresholds: 3 innings still give one star, and 9 give no
    // more than 6 do. One star is enough for the success screen.
    for (const Case& c : {Case{0, 0, kSettlementFailure}, Case{1, 0, kSettlementFailure}, Case{2, 1, kSettlementSuccess},
                          Case{3, 1, kSettlementSuccess}, Case{6, 3, kSettlementSuccess}, Case{9, 3, kSettlementSuccess}}) {
        CPlayerManger profile;
        settlement_.setProfile(&profile);
        // A fresh catcher lets the checks below demand exactly one record and one screen for this
        // battle.
        hud_ = HudCatcher();
        settlement_.GiveBattle(1, 120, 0.5f);
        for (int i = 0; i < c.innings; ++i) settlement_.Inning();
        // With 0 innings no call to Inning has reached the HUD, so the entry read here has to come
        // from GiveBattle.
        EXPECT_EQ(hud_.huds.back().stars, c.stars);
        settlement_.battleOver();
        ASSERT_EQ(hud_.records.size(), 1u) << c.innings;
        EXPECT_EQ(hud_.shown, (std::vector<int>{c.screen}));
        EXPECT_EQ(hud_.records[0].stars, c.stars);
        // The profile is local to the loop body, so the settlement must let go of its pointer
        // before the profile is destroyed.
        settlement_.setProfile(nullptr);
    }
}

// The first battle earns 10 points and three stars, the second 1 point and none. The last record
// must then show the second result beside the best values of the first.
TEST_F(Settlement, WorseReplayKeepsTheBestAndSuccessUnlocksTheNextLevel) {
    CPlayerManger profile;
    settlement_.setProfile(&profile);
    settlement_.GiveBattle(1, 120, 0.5f);
    for (int i = 0; i < 10; ++i) settlement_.AddOperate(cell(ROW_SINGLE, 1, 1));
    for (int i = 0; i < 6; ++i) settlement_.Inning();
    settlement_.battleOver();
    EXPECT_EQ(CLevelManager::GetInstance()->GetMaxLevel(), 2);
    // Level 2 has not been played here; its record exists because level 1 was passed.
    ASSERT_NE(profile.GetLevelRecord(2), nullptr);
    EXPECT_EQ(settlement_.GetLastRecord().totalStars, 3);
    ASSERT_EQ(reported_.size(), 1u);
    EXPECT_EQ(reported_[0].score, 10);

    settlement_.GiveBattle(1, 120, 0.5f);
    settlement_.AddOperate(cell(ROW_SINGLE, 1, 1));
    settlement_.battleOver();
    const CLevelRecord& r = settlement_.GetLastRecord();
    // The score is 1 and not 11, so GiveBattle starts the count afresh.
    EXPECT_EQ(r.score, 1);
    EXPECT_EQ(r.stars, 0);
    EXPECT_EQ(r.bestScore, 10);
    EXPECT_EQ(r.bestStars, 3);
    EXPECT_EQ(r.musicName, "Every Tile");
    EXPECT_EQ(profile.GetLevelRecord(1)->bestScore, 10);
    EXPECT_EQ(profile.GetLevelRecord(1)->bestStars, 3);
    EXPECT_EQ(hud_.shown.back(), kSettlementFailure);
    settlement_.setProfile(nullptr);
}

// The result card says a result is kept: by then it must be on disk, not waiting for a writer
// thread a kill can stop; and a home that cannot be written makes the record say so.
TEST_F(Settlement, TheResultIsOnDiskBeforeTheCardOrTheRecordSaysItIsNot) {
    struct Case {
        const char* name;
        bool writable;
    } cases[] = {{"writable home", true}, {"unwritable home", false}};
    for (const Case& c : cases) {
        // In the second case the parent of the settings path is an ordinary file, so nothing can
        // be created below it, whatever rights the test runs with.
        const std::string path = c.writable ? dir_ + "/settings.json" : dir_ + "/plain/settings.json";
        if (!c.writable) {
            std::ofstream(dir_ + "/plain") << "a file, not a folder";
        }
        eng::Settings::instance().openFile(path);
        CPlayerManger profile;
        settlement_.setProfile(&profile);
        // The counter belongs to the class and not to this profile, so only its growth during the
        // battle is compared.
        const int unsavedBefore = CPlayerManger::UnsavedResults();
        settlement_.GiveBattle(1, 120, 0.5f);
        for (int i = 0; i < 10; ++i) settlement_.AddOperate(cell(ROW_SINGLE, 1, 1));
        for (int i = 0; i < 6; ++i) settlement_.Inning();
        settlement_.battleOver();
        EXPECT_EQ(settlement_.GetLastRecord().saved, c.writable) << c.name;
        EXPECT_EQ(CPlayerManger::UnsavedResults() - unsavedBefore, c.writable ? 0 : 1) << c.name;
        if (c.writable) {
            // The file is read straight after battleOver, before any wait for writes. Waiting
            // first would hide a result that was still queued.
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("\"CurRecord\":\"10*"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(text.find("\"CurStar\":\"3*"), std::string::npos) << c.name << ": " << text;
        }
        settlement_.setProfile(nullptr);
        // Pending writes finish before the next case opens another settings file.
        eng::Settings::instance().waitForWrites();
    }
}

// Ten innings would pass the highest threshold of level 1, so the 0 comes from the missing
// definition and not from too few innings.
TEST_F(Settlement, LevelWithoutDefinitionEarnsNoStars) {
    settlement_.GiveBattle(7, 120, 0.5f);
    for (int i = 0; i < 10; ++i) settlement_.Inning();
    EXPECT_EQ(settlement_.GetStars(), 0);
}
