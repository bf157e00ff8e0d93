// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Level definitions from the shipped level table, the unlock gate and Defeating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/DB/CSV/CPlus_Data.h"
#include "Game/Logic/CLevelManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace fs = std::filesystem;

namespace {

// Runs CLevelManager on the shipped level and plus tables. SetUp points the file helper at the
// assets and a temporary home, loads both tables into the shared CDataManager and collects log
// lines in log_. The tests then drive the private lm_, whose unlock maximum starts at 1, and check
// return values, the resulting state and the log. TearDown undoes the process-wide parts, since
// only lm_, home_ and log_ belong to the fixture.
class LevelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/nb_lvl_XXXXXX";
        home_ = mkdtemp(tmpl);
        eng::FileUtil::instance().setResourceRoot(NB_DEFAULT_ASSETS_DIR);
        eng::FileUtil::instance().setWritablePath(home_.string());
        CDataManager* dm = CSingleton<CDataManager>::GetInstance();
        dm->LoadData(DB_LEVEL, "level.csv");
        dm->LoadData(DB_PLUS, "plus.csv");
        eng::setLogSink([this](const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override {
        // The sink captures this, so it must be gone before log_ is destroyed.
        eng::setLogSink({});
        eng::AutoreleasePool::current().drain();
        CSingleton<CDataManager>::GetInstance()->RestartDataMgr();
        fs::remove_all(home_);
    }

    CLevelManager lm_;   // a private manager: the gate's state starts fresh in every test
    fs::path home_;
    std::string log_;
};

// With the maximum still at 1, level 2 is refused: the caller's info and the current level stay
// untouched and the log says the level is not open. Level 999 passes the same gate.
TEST_F(LevelManagerTest, GateRefusesLockedLevelsButNot999) {
    CLevelInfo info;
    info.name = "untouched";
    EXPECT_FALSE(lm_.LoadLeve(2, info));
    EXPECT_EQ(info.name, "untouched");
    EXPECT_EQ(lm_.GetCurLevel(), 1);
    EXPECT_NE(log_.find("未开启关卡"), std::string::npos);

    ASSERT_TRUE(lm_.LoadLeve(999, info));
    EXPECT_EQ(lm_.GetCurLevel(), 999);
    EXPECT_EQ(info.id, 999);
    ASSERT_TRUE(lm_.LoadLeve(1, info));
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(info.bgm, 1);
    EXPECT_EQ(info.bpm, 145);
    EXPECT_GT(info.starThree, info.starOne);
    EXPECT_EQ(info.plusInfo.id, 0) << "the loader leaves the plus record at its default";
}

TEST_F(LevelManagerTest, DefeatingUnlocksOnlyFromTheFrontier) {
    struct Step { int level; bool result; int maxAfter; };
    // The steps share one manager, so their order matters: passing 1 raises the maximum to 2,
    // passing 1 again changes nothing, and passing 2 raises it to 3.
    const Step steps[] = {
        {0, false, 1},    // below 1
        {2, false, 1},    // beyond the maximum
        {1, true, 2},
        {1, false, 2},    // an earlier level passed again
        {2, true, 3},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(lm_.Defeating(s.level), s.result) << "Defeating(" << s.level << ")";
        EXPECT_EQ(lm_.GetMaxLevel(), s.maxAfter) << "after Defeating(" << s.level << ")";
    }
    EXPECT_NE(log_.find("ERROR"), std::string::npos);

    // The setter clamps 35 to 20, the highest level that can be unlocked.
    lm_.SetMaxLevel(35);
    EXPECT_EQ(lm_.GetMaxLevel(), 20);
    EXPECT_TRUE(lm_.Defeating(20)) << "the cap still counts as an unlock";
    EXPECT_EQ(lm_.GetMaxLevel(), 20);
}

// A missing level is not reported as an error value; callers recognise it by id 0.
TEST_F(LevelManagerTest, UnknownLevelGivesTheDefaultRecord) {
    CLevelInfo info = lm_.GetLevelInfo(500);
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.starOne, 0);
    EXPECT_TRUE(info.name.empty());
}

TEST_F(LevelManagerTest, PlusRowCopiesFieldByField) {
    // Rows are looked up by their key as text, and the cast relies on DB_PLUS holding CPlus_Row
    // objects.
    auto* row = static_cast<CPlus_Row*>(CSingleton<CDataManager>::GetInstance()->GetDBRow(DB_PLUS, "2"));
    ASSERT_NE(row, nullptr);
    CPlusIfo plus;
    CLevelManager::buildPlusInfo(row, plus);
    EXPECT_EQ(plus.id, 2);
    EXPECT_EQ(plus.name, row->getName());
    EXPECT_FLOAT_EQ(plus.kFactor, row->getkkk());
    EXPECT_EQ(plus.touchBlack, row->getTochBlcak());
    EXPECT_EQ(plus.missBlack, row->getMissBlcak());
    EXPECT_EQ(plus.initEnergy, row->getInitEnergy());
    EXPECT_EQ(plus.death, row->getdeath());
}

}  // namespace
