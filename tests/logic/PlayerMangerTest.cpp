// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The player profile over a private settings file: record texts in both directions, unlocking
// from stars, HP at start-up, write-through only on improvement, and survival of a restart.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CPlayerManger.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/storage/Settings.h"

namespace fs = std::filesystem;

namespace {

// Checks how CPlayerManger turns stored settings into level records, stars, HP and unlocked
// levels, and what it writes back. A profile reads the store when it is constructed, so the tests
// put texts into the store first and build the profile afterwards. The settings store and the
// level manager are process-wide: SetUp gives the store a private file and puts the unlock maximum
// back to 1. Calling restart() and then building a second profile shows what really reached the
// disk.
class PlayerMangerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nb_profile_XXXXXX";
        dir_ = mkdtemp(tmpl);
        eng::FileUtil::instance().setWritablePath(dir_.string());
        eng::Settings::instance().openFile((dir_ / "settings.json").string());
        // Building a profile raises this shared maximum from the stored stars, so a value left by
        // an earlier test would hide a missing unlock.
        levels()->SetMaxLevel(1);
        eng::setLogSink([this](const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override {
        eng::setLogSink({});
        eng::Settings::instance().openFile("");
        fs::remove_all(dir_);
    }
    static CLevelManager* levels() { return CSingleton<CLevelManager>::GetInstance(); }
    static eng::Settings& store() { return eng::Settings::instance(); }
    // One value for each of levels 1 to 20 in the stored format, where a star ends every value:
    // twenty("2") is "2*" twenty times. Text appended to it therefore starts at the twenty-first
    // position.
    static std::string twenty(const char* value) {
        std::string s;
        for (int i = 0; i < 20; ++i) s += std::string(value) + "*";
        return s;
    }
    // Reloads the settings file from disk, as a new run of the game would.
    void restart() { store().openFile((dir_ / "settings.json").string()); }

    fs::path dir_;
    std::string log_;
};

TEST_F(PlayerMangerTest, FirstLaunch) {
    // Taken before the profile exists, so a default install time read from the clock cannot be
    // smaller.
    int before = static_cast<int>(std::time(nullptr));
    CPlayerManger p;
    ASSERT_NE(p.GetLevelRecord(1), nullptr);
    EXPECT_EQ(p.GetLevelRecord(1)->bestStars, 0);
    ASSERT_NE(p.GetLevelRecord(20), nullptr);
    EXPECT_EQ(p.GetLevelRecord(21), nullptr);
    EXPECT_EQ(p.GetTotalStar(), 0);
    EXPECT_EQ(levels()->GetMaxLevel(), 1);
    EXPECT_TRUE(store().hasKey("TotalStar"));
    EXPECT_EQ(store().getInt("TotalStar", -1), 0);
    EXPECT_EQ(p.GetCoin(), 5);
    EXPECT_GE(p.GetInstallTime(), before);
    EXPECT_FALSE(store().hasKey("InstallTime")) << "the default install time is not stored";
    EXPECT_FALSE(store().hasKey("CurRecord")) << "nothing improved, nothing saved";
}

// The positions are levels 1, 2 and 3. Level 3 has stars, so level 4 opens even though level 2 has
// none, and the total is 3 + 0 + 2 = 5.
TEST_F(PlayerMangerTest, StarTextSetsStarsTotalAndUnlocks) {
    store().setString("CurStar", "3*0*2*");
    CPlayerManger p;
    EXPECT_EQ(p.GetLevelRecord(1)->bestStars, 3);
    EXPECT_EQ(p.GetLevelRecord(2)->bestStars, 0);
    EXPECT_EQ(p.GetLevelRecord(3)->bestStars, 2);
    EXPECT_EQ(levels()->GetMaxLevel(), 4);
    EXPECT_EQ(p.GetTotalStar(), 5);
    EXPECT_EQ(store().getInt("TotalStar", -1), 5);
    EXPECT_NE(log_.find("收集的总星星:5"), std::string::npos) << log_;
}

TEST_F(PlayerMangerTest, ValuesPastTheTwentiethLandOn999) {
    // Three closed values follow the twentieth: 55.9, 7 and 1e30. Level 999 keeps the highest, and
    // 1e30 does not fit an int, so it becomes INT_MAX. The unclosed last piece does not change the
    // result.
    store().setString("CurRecord", twenty("10") + "55.9*7*1e30*trailing");
    store().setString("CurStar", twenty("1") + "1*3*2*");
    CPlayerManger p;
    ASSERT_NE(p.GetLevelRecord(999), nullptr);
    EXPECT_EQ(p.GetLevelRecord(999)->bestScore, INT_MAX) << "highest, clamped to int";
    EXPECT_EQ(p.GetLevelRecord(999)->bestStars, 3);
    EXPECT_EQ(p.GetLevelRecord(20)->bestScore, 10);
    store().setString("CurRecord", twenty("10") + "55.9*7*");
    // The changed text needs a new profile; p has already read the old one.
    CPlayerManger q;
    EXPECT_EQ(q.GetLevelRecord(999)->bestScore, 55) << "highest, fraction truncated";
    EXPECT_EQ(levels()->GetMaxLevel(), 20) << "999 with stars unlocks up to the cap only";
}

// Level 999 is recorded before level 2, yet the text lists levels 1 to 20 first and 999 as the
// twenty-first value. That is the position from which a reload fills 999, so the order must hold
// for the round trip.
TEST_F(PlayerMangerTest, SavedTextsAreInLevelOrder) {
    CPlayerManger p;
    CLevelRecord r;
    r.level = 999;
    r.score = 42;
    r.stars = 2;
    p.SetLevelRecord(&r);
    r.level = 2;
    r.score = 17;
    r.stars = 1;
    p.SetLevelRecord(&r);
    EXPECT_EQ(store().getString("CurRecord"), "0*17*" + std::string("0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*") + "42*");
    EXPECT_EQ(store().getString("CurStar"), "0*1*" + std::string("0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*0*") + "2*");

    restart();
    CPlayerManger again;
    EXPECT_EQ(again.GetLevelRecord(2)->bestScore, 17);
    EXPECT_EQ(again.GetLevelRecord(999)->bestStars, 2);
    // One star from level 2 and two from level 999.
    EXPECT_EQ(again.GetTotalStar(), 3);
    EXPECT_EQ(levels()->GetMaxLevel(), 20);
}

TEST_F(PlayerMangerTest, OnlyImprovementsAreWritten) {
    store().setString("CurRecord", twenty("50"));
    store().setString("CurStar", twenty("2"));
    CPlayerManger p;
    // Planted in the store after the profile has read the real texts, so that any later write by
    // the profile shows as a replaced sentinel.
    const std::string sentinel = "sentinel";
    store().setString("CurRecord", sentinel);
    store().setString("CurStar", sentinel);

    CLevelRecord r;
    r.level = 3;
    r.score = 50;   // equal, not better
    r.stars = 1;
    p.SetLevelRecord(&r);
    EXPECT_EQ(store().getString("CurRecord"), sentinel);
    EXPECT_EQ(store().getString("CurStar"), sentinel);

    // Score and stars improve independently: the best score goes from 50 to 51 while the best
    // stars stay at 2, although this run earned only 1.
    r.score = 51;   // better score, fewer stars
    p.SetLevelRecord(&r);
    EXPECT_EQ(p.GetLevelRecord(3)->bestScore, 51);
    EXPECT_EQ(p.GetLevelRecord(3)->bestStars, 2);
    EXPECT_EQ(store().getString("CurRecord").substr(0, 9), "50*50*51*");
    EXPECT_EQ(store().getString("CurStar"), twenty("2")) << "both texts are rewritten together";

    // Adding a record counts as a change even when its score and stars are 0, so the text is
    // written and grows by one value.
    r.level = 21;   // a level without a record is added
    r.score = 0;
    r.stars = 0;
    store().setString("CurStar", sentinel);
    p.SetLevelRecord(&r);
    EXPECT_NE(p.GetLevelRecord(21), nullptr);
    EXPECT_EQ(store().getString("CurStar"), twenty("2") + "0*");
}

// A kill between two flushes kept the best score without the stars that unlock the next level.
TEST_F(PlayerMangerTest, OneResultIsOneDurableWrite) {
    CPlayerManger p;
    CLevelRecord r;
    r.level = 1;
    r.score = 40;
    r.stars = 2;
    store().waitForWrites();   // what the set-up wrote is not the result's
    // Read only after the pending writes are done; otherwise a late flush from the set-up would be
    // counted with the result's own.
    const unsigned long before = store().flushCount();
    p.SetLevelRecord(&r);
    store().waitForWrites();
    EXPECT_EQ(store().flushCount() - before, 1u);

    restart();
    // The shared manager still holds the maximum from before the restart. Lowering it proves that
    // the reloaded stars open level 2.
    levels()->SetMaxLevel(1);
    CPlayerManger again;
    EXPECT_EQ(again.GetLevelRecord(1)->bestScore, 40);
    EXPECT_EQ(again.GetLevelRecord(1)->bestStars, 2);
    EXPECT_EQ(levels()->GetMaxLevel(), 2);
}

// Numbers out of int's range keep their side's limit, so the clamps downstream see them.
TEST_F(PlayerMangerTest, OutOfRangeSavedNumbersKeepTheirLimit) {
    // The first two scores exceed int and become INT_MAX. The third falls below int's range, and
    // level 3 keeps its initial 0.
    store().setString("CurRecord", "99999999999*1e39*-1e39*");
    store().setString("CurStar", "5*99999999999*0*");
    CPlayerManger p;
    EXPECT_EQ(p.GetLevelRecord(1)->bestScore, INT_MAX);
    EXPECT_EQ(p.GetLevelRecord(2)->bestScore, INT_MAX);
    EXPECT_EQ(p.GetLevelRecord(3)->bestScore, 0) << "a low best score never lowers the record";
    EXPECT_EQ(p.GetLevelRecord(2)->bestStars, INT_MAX);
    EXPECT_EQ(levels()->GetMaxLevel(), 3) << "the second level's stars unlock the third";
    // Adding 5 to INT_MAX would overflow a plain int sum.
    EXPECT_EQ(p.GetTotalStar(), INT_MAX) << "the sum saturates";
}

TEST_F(PlayerMangerTest, HPAtStartUp) {
    struct Case { int stored; int after; bool timer; bool frozen; };
    // A positive stored HP gains one at start-up, so 30 becomes 31 and 5 becomes 6, and of these
    // only 31 has a running timer. At 0 or below the value stays as stored and the log reports the
    // game as frozen.
    const Case cases[] = {{30, 31, true, false}, {5, 6, false, false}, {0, 0, false, true}, {-3, -3, false, true}};
    for (const Case& c : cases) {
        // Each case looks for the frozen message, so lines from the case before must not remain.
        log_.clear();
        store().setInt("CurHP", c.stored);
        CPlayerManger p;
        // The fallback 12345 matches no expected value, so a missing key fails the check.
        EXPECT_EQ(store().getInt("CurHP", 12345), c.after) << "CurHP " << c.stored;
        EXPECT_EQ(p.GetHP(), c.after) << "CurHP " << c.stored;
        EXPECT_EQ(p.GetHPTime() != 0, c.timer) << "CurHP " << c.stored;
        EXPECT_EQ(log_.find("游戏冻结中") != std::string::npos, c.frozen) << "CurHP " << c.stored;
    }
}

TEST_F(PlayerMangerTest, CountersAndTextsSurviveARestart) {
    {
        // The inner scope ends this profile before the reload, so the second one can get its
        // values only from the settings file.
        CPlayerManger p;
        p.SetGameTimes();
        p.SetGameTimes();
        p.SetFirstTime("2015.6.9");
        p.SetInstallTime(1433808000);
        p.SetPhoneNum("555-0100");
    }
    restart();
    CPlayerManger p;
    EXPECT_EQ(p.GetGameTimes(), 2);
    EXPECT_EQ(p.GetFirstTime(), "2015.6.9");
    EXPECT_EQ(p.GetInstallTime(), 1433808000);
    EXPECT_EQ(p.GetPhoneNum(), "555-0100");
}

}  // namespace
