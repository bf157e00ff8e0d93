// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The data manager over a private resource root: registration, lazy opening, unloading and
// the typed getters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/DB/CSV/CAnimation_Data.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/DB/CSV/CLevel_Data.h"
#include "Game/DB/CSV/CMusic_Data.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtil.h"

namespace fs = std::filesystem;

namespace {

// Total ticks of a score text, or -1 when it does not parse.
int scoreTicks(const std::string& text) {
    std::vector<KMusicCell*> cells;
    std::vector<KMusicMark*> marks;
    if (!KMusicBlockBuilder::parseMusicCells(text, cells, marks)) return -1;
    int ticks = 0;
    for (KMusicCell* c : cells) ticks += c->GetTime();
    // The sum has to be finished first, since the cells are given up here. Marks add no ticks but
    // still need releasing.
    KMusicBlockBuilder::releaseCells(cells);
    KMusicBlockBuilder::releaseMarks(marks);
    return ticks;
}

// Fixture that points the process-wide FileUtil at a fresh temporary tree, res/DB for the packaged
// tables and home for writing, and puts the previous resource root and search paths back
// afterwards. The tests construct their own CDataManager on top of it.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nb_dm_XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ / "res" / "DB");
        fs::create_directories(root_ / "home");
        eng::FileUtil& fu = eng::FileUtil::instance();
        savedRoot_ = fu.resourceRoot();
        savedPaths_ = fu.searchPaths();
        fu.clearSearchPaths();
        fu.setResourceRoot(root_.string());
        fu.setWritablePath((root_ / "home").string());
        // The tests depend on these irregularities: bpm carries a tail of letters, row 2 has two
        // of the five fields, key 1 occurs twice and the header lacks StarThree.
        put("level.csv",
            "Id,Name,bpm,bpmIncrease,StarOne\n"
            "1,First,120abc,0.5,2\n"
            "2,Short\n"            // shorter than the header
            "1,Duplicate,99,1,1\n");
        put("Animation.csv", "Id,Time,ColorR,ColorG,ColorB\n7,,ff,0x1A,zz\n");
    }
    void TearDown() override {
        // Rows handed out by the manager sit in the autorelease pool; draining it here stops them
        // from outliving the test.
        eng::AutoreleasePool::current().drain();
        eng::FileUtil& fu = eng::FileUtil::instance();
        fu.clearSearchPaths();
        fu.setResourceRoot(savedRoot_);
        for (const auto& p : savedPaths_) fu.addSearchPath(p);
        fs::remove_all(root_);
    }
    void put(const std::string& name, const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and closed before put returns. Opening truncates, which lets a second put replace a
        // table.
        std::ofstream(root_ / "res" / "DB" / name, std::ios::binary) << content;
    }

    fs::path root_;
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(DataManagerTest, RegistrationKeepsTheFirstFile) {
    CDataManager dm;
    // A null name and a file that cannot be found both give 0 and leave the slot free, so the
    // valid name below can still claim it.
    EXPECT_EQ(dm.LoadData(DB_LEVEL, nullptr), 0);
    EXPECT_EQ(dm.LoadData(DB_LEVEL, "absent.csv"), 0);
    EXPECT_EQ(dm.getDataFile(DB_LEVEL), nullptr);
    EXPECT_EQ(dm.LoadData(DB_LEVEL, "level.csv"), 1);
    // A result of 1 does not mean this name was taken: the slot already has a file, and the path
    // checked below is still level.csv.
    EXPECT_EQ(dm.LoadData(DB_LEVEL, "Animation.csv"), 1);
    ASSERT_NE(dm.getDataFile(DB_LEVEL), nullptr);
    EXPECT_EQ(fs::path(dm.getDataFile(DB_LEVEL)).filename(), "level.csv");
    EXPECT_FALSE(fs::exists(root_ / "home" / "level.csv")) << "registering opens nothing";
}

TEST_F(DataManagerTest, TableNumbersOutsideOneToSixYieldNull) {
    CDataManager dm;
    dm.LoadData(DB_LEVEL, "level.csv");
    // 0 and 7 are the neighbours of the valid range 1 to 6. UnloadData answers 1 even for these,
    // so its result cannot be used to validate a table number.
    for (int id : {0, 7, -1}) {
        EXPECT_EQ(dm.GetData(id), nullptr) << id;
        EXPECT_EQ(dm.GetDBRow(id, "1"), nullptr) << id;
        EXPECT_EQ(dm.UnloadData(id), 1) << id;
    }
    EXPECT_NE(dm.GetData(DB_MUSIC), nullptr) << "an unregistered table exists, empty";
    EXPECT_EQ(dm.GetDBRow(DB_MUSIC, "101"), nullptr);
}

TEST_F(DataManagerTest, LookupOpensLazilyAndUnloadReopens) {
    CDataManager dm;
    dm.LoadData(DB_LEVEL, "level.csv");
    auto* row = static_cast<CLevel_Row*>(dm.GetDBRow(DB_LEVEL, "1"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getName(), "First") << "a duplicated key yields the first row";
    // The pool holds the row, so callers do not delete it and must not keep the pointer past a
    // drain.
    EXPECT_TRUE(eng::AutoreleasePool::current().contains(row));
    EXPECT_EQ(dm.GetDBRow(DB_LEVEL, "3"), nullptr);

    // The copy is refreshed from the package only when the table is opened again.
    put("level.csv", "Id,Name\n3,Later\n");
    // Key 3 is already in the packaged file but not in the table read earlier, so null here proves
    // that a lookup does not read the file again.
    EXPECT_EQ(dm.GetDBRow(DB_LEVEL, "3"), nullptr) << "held in memory";
    // Unloading drops the rows in memory but not the registered name, so the next lookup can open
    // the rewritten file by itself.
    EXPECT_EQ(dm.UnloadData(DB_LEVEL), 1);
    auto* later = static_cast<CLevel_Row*>(dm.GetDBRow(DB_LEVEL, "3"));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getName(), "Later");

    eng::AutoreleasePool::current().drain();
    dm.RestartDataMgr();
    EXPECT_NE(dm.GetDBRow(DB_LEVEL, "3"), nullptr) << "the registry survives a restart";
}

TEST_F(DataManagerTest, GettersConvertByKindAndDefault) {
    CDataManager dm;
    dm.LoadData(DB_LEVEL, "level.csv");
    dm.LoadData(DB_ANIMATION, "Animation.csv");
    auto* level = static_cast<CLevel_Row*>(dm.GetDBRow(DB_LEVEL, "1"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getbpm(), 120) << "atol stops at the first non-digit";
    EXPECT_FLOAT_EQ(level->getbpmIncrease(), 0.5f);
    EXPECT_EQ(level->getStarOne(), 2);
    EXPECT_EQ(level->getStarThree(), 0) << "column missing from the header";
    EXPECT_EQ(level->getType(), 0);

    auto* shortRow = static_cast<CLevel_Row*>(dm.GetDBRow(DB_LEVEL, "2"));
    ASSERT_NE(shortRow, nullptr);
    EXPECT_EQ(shortRow->getName(), "Short");
    EXPECT_EQ(shortRow->getbpm(), 0) << "row shorter than the header";
    EXPECT_FLOAT_EQ(shortRow->getbpmIncrease(), 0.0f);

    auto* anim = static_cast<CAnimation_Row*>(dm.GetDBRow(DB_ANIMATION, "7"));
    ASSERT_NE(anim, nullptr);
    EXPECT_FLOAT_EQ(anim->getTime(), 0.0f) << "empty float field";
    // Colour fields are read as hexadecimal: ff is 15 * 16 + 15 = 255 and 1A is 1 * 16 + 10 = 26.
    EXPECT_EQ(anim->getColorR(), 255);
    EXPECT_EQ(anim->getColorG(), 26) << "0x prefix accepted";
    EXPECT_EQ(anim->getColorB(), 0) << "no hex digits";

    // Setters write text back in the column's own format: 171 is 10 * 16 + 11 and becomes ab
    // without a prefix, while 1.5 is stored with six decimals.
    anim->setColorR(171);
    anim->setTime(1.5f);
    level->setbpm(-7);
    EXPECT_EQ(anim->GetFields()[2], "ab");
    EXPECT_EQ(anim->GetFields()[1], "1.500000");
    EXPECT_EQ(level->getbpm(), -7);
    shortRow->setbpm(5);   // no field there: nothing changes
    EXPECT_EQ(shortRow->GetFields().size(), 2u);
    // A second lookup builds another row from the stored table, so the 171 set on anim is not seen
    // here.
    auto* fresh = static_cast<CAnimation_Row*>(dm.GetDBRow(DB_ANIMATION, "7"));
    EXPECT_EQ(fresh->getColorR(), 255) << "setters change only the row object";
}

// The tables that ship with the game load, and each level's song and animations exist.
TEST(ShippedTables, LevelsSongsAndAnimationsAreConsistent) {
    eng::FileUtil& fu = eng::FileUtil::instance();
    std::string savedRoot = fu.resourceRoot();
    fu.setResourceRoot(NB_DEFAULT_ASSETS_DIR);
    char tmpl[] = "/tmp/nb_ship_XXXXXX";
    fs::path home = mkdtemp(tmpl);
    fu.setWritablePath(home.string());
    {
        // The inner block ends the manager's life before the resource root is switched back and
        // the temporary home is deleted.
        CDataManager dm;
        const std::pair<int, const char*> order[] = {{1, "level.csv"}, {5, "plus.csv"}, {2, "language.csv"},
                                                     {4, "play.csv"}, {3, "music.csv"}, {6, "Animation.csv"}};
        for (const auto& [id, file] : order) {
            ASSERT_EQ(dm.LoadData(id, file), 1) << file;
            ASSERT_GT(dm.GetData(id)->storedRowCount(), 1u) << file;
        }
        std::vector<int> levels;
        for (int i = 1; i <= 20; ++i) levels.push_back(i);
        levels.push_back(999);
        int lastStarThree = 0;
        for (int id : levels) {
            auto* lv = static_cast<CLevel_Row*>(dm.GetDBRow(DB_LEVEL, std::to_string(id)));
            ASSERT_NE(lv, nullptr) << "level " << id;
            // The level number is also its bgm number, and the song key is that number times 100
            // plus 1: level 20 leads to 2001 and level 999 to 99901.
            EXPECT_EQ(lv->getbgm(), id);
            EXPECT_GT(lv->getbpm(), 0);
            EXPECT_TRUE(0 < lv->getStarOne() && lv->getStarOne() < lv->getStarTwo() &&
                        lv->getStarTwo() < lv->getStarThree()) << "level " << id;
            if (id <= 20) {
                EXPECT_GE(lv->getStarThree(), lastStarThree) << "level " << id;
                lastStarThree = lv->getStarThree();
            }
            auto* song = static_cast<CMusic_Row*>(dm.GetDBRow(DB_MUSIC, std::to_string(id * 100 + 1)));
            ASSERT_NE(song, nullptr) << "song " << id;
            int touchTicks = scoreTicks(song->getTouch());
            // This check also gives the next one its meaning: if both scores failed to parse, both
            // would be -1 and compare equal.
            EXPECT_GT(touchTicks, 0) << "song " << id << " Touch must parse";
            EXPECT_EQ(scoreTicks(song->getAccompany()), touchTicks) << "song " << id << " parts differ in length";
            EXPECT_GT(song->getBaseBeats(), 0.0f);
            for (int ani : {song->getAniID(), song->getBridgeAniID()}) {
                auto* a = static_cast<CAnimation_Row*>(dm.GetDBRow(DB_ANIMATION, std::to_string(ani)));
                ASSERT_NE(a, nullptr) << "song " << id << " animation " << ani;
                EXPECT_FALSE(a->getAnimation().empty());
                EXPECT_GE(a->getLevel(), 2);
                EXPECT_GT(a->getLength(), 0.0f);
            }
        }
        auto* first = static_cast<CMusic_Row*>(dm.GetDBRow(DB_MUSIC, "101"));
        EXPECT_EQ(first->getBPM(), 145);
        EXPECT_EQ(first->getTouch().substr(0, 12), "c2[K],d2[K];");
        eng::AutoreleasePool::current().drain();
    }
    fu.setResourceRoot(savedRoot);
    fs::remove_all(home);
}

}  // namespace
