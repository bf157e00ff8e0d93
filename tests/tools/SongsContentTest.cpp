// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The shipped songs and the level table that is fitted to them: the rules a song author can
// break by editing the tables, checked on the tables the game really loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/DB/CSV/CLevel_Data.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtil.h"

namespace {

// Rows generated before the first tap: the start row, the first playable row and eight song
// rows. The section change fires on a section's first block once more rows than the first
// section's blocks have been generated, so a first section must outlast the opening table
// with room to spare.
constexpr size_t kMinFirstSectionBlocks = 16;

std::vector<int> shippedLevels() {
    std::vector<int> levels;
    for (int i = 1; i <= 20; ++i) levels.push_back(i);
    levels.push_back(999);
    return levels;
}

int cellTicks(const std::vector<KMusicCell*>& cells) {
    int sum = 0;
    for (const KMusicCell* c : cells) sum += c->GetTime();
    return sum;
}

class ShippedSongs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nb-songs-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        scratch_ = made;
        savedRoot_ = eng::FileUtil::instance().resourceRoot();
        eng::FileUtil::instance().setResourceRoot(NB_DEFAULT_ASSETS_DIR);
        eng::FileUtil::instance().setWritablePath(scratch_);
        ASSERT_EQ(CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv"), 1);
        ASSERT_EQ(CDataManager::GetInstance()->LoadData(DB_MUSIC, "music.csv"), 1);
    }
    static void TearDownTestSuite() {
        CDataManager::GetInstance()->UnloadData(DB_MUSIC);
        CDataManager::GetInstance()->UnloadData(DB_LEVEL);
        eng::FileUtil::instance().setResourceRoot(savedRoot_);
        std::filesystem::remove_all(scratch_);
    }
    void TearDown() override { eng::AutoreleasePool::current().drain(); }

    static inline std::string scratch_;
    static inline std::string savedRoot_;
};

}  // namespace

// Each section parses, its two parts last equally long (an accompaniment that runs past the
// melody never sounds), and the first section is long enough for the section-change rule.
TEST_F(ShippedSongs, EverySectionBuildsAndTheFirstOutlastsTheOpeningRows) {
    for (int level : shippedLevels()) {
        CMusicDeduce song;
        song.ParseMusic(level);
        const auto builders = song.GetMusicBuilders();
        ASSERT_FALSE(builders.empty()) << "song " << level << " has no sections";
        EXPECT_FALSE(song.GetMusicName().empty()) << "song " << level;
        EXPECT_GE(builders.front()->GetBlocks().size(), kMinFirstSectionBlocks)
            << "song " << level << " first section";
        for (const KMusicBlockBuilder* b : builders) {
            EXPECT_TRUE(b->GetParseError().empty()) << "section " << b->getID() << ": " << b->GetParseError();
            EXPECT_FALSE(b->GetBlocks().empty()) << "section " << b->getID();
            EXPECT_GT(b->getBPM(), 0) << "section " << b->getID();
            EXPECT_GT(b->getBaseBeats(), 0.0f) << "section " << b->getID();
            EXPECT_EQ(cellTicks(b->GetTouchCells()), cellTicks(b->GetAccompanyCells()))
                << "section " << b->getID() << ": Touch and Accompany differ in length";
        }
    }
}

// One star is the song played through once: an inning is counted per completed section.
TEST_F(ShippedSongs, OneStarIsOnePassThroughTheSong) {
    for (int level : shippedLevels()) {
        auto* row = static_cast<CLevel_Row*>(CDataManager::GetInstance()->GetDBRow(DB_LEVEL, std::to_string(level)));
        ASSERT_NE(row, nullptr) << "level " << level;
        CMusicDeduce song;
        song.ParseMusic(level);
        const int sections = static_cast<int>(song.GetMusicBuilders().size());
        EXPECT_EQ(row->getbgm(), level);
        EXPECT_EQ(row->getStarOne(), sections) << "level " << level;
        EXPECT_LT(row->getStarOne(), row->getStarTwo()) << "level " << level;
        EXPECT_LT(row->getStarTwo(), row->getStarThree()) << "level " << level;
        EXPECT_EQ(row->getbpm(), song.GetMusicBuilders().front()->getBPM())
            << "level " << level << ": the table's tempo should be the one the song starts at";
    }
}

// Every tile kind and play style the notation offers appears somewhere in the shipped songs,
// so none of them ships untried.
TEST_F(ShippedSongs, EveryTileKindAndPlayStyleIsUsed) {
    std::set<int> writtenMarks;  // marks written in a score
    std::set<int> flags;
    bool autoLong = false;  // a held tile made from one long cell, not from a written mark
    for (int level : shippedLevels()) {
        CMusicDeduce song;
        song.ParseMusic(level);
        for (const KMusicBlockBuilder* b : song.GetMusicBuilders()) {
            for (const KMusicMark* m : b->GetTouchMarks()) writtenMarks.insert(m->GetMarkType());
            for (const KMusicCell* c : b->GetTouchCells()) flags.insert(c->GetPlayFlag());
            for (const KMusicCell* c : b->GetAccompanyCells()) flags.insert(c->GetPlayFlag());
            for (const KMusicBlock* blk : b->GetBlocks())
                if (blk->GetMark() && blk->GetMark()->GetMarkType() == KMusicMark::CELL_MARK_ACCOMPANY &&
                    blk->GetCellCount() == 1)
                    autoLong = true;
        }
    }
    EXPECT_TRUE(autoLong);
    for (int mark : {KMusicMark::CELL_MARK_GROUP, KMusicMark::CELL_MARK_BIG, KMusicMark::CELL_MARK_DOUBLE,
                     KMusicMark::CELL_MARK_ACCOMPANY})
        EXPECT_TRUE(writtenMarks.count(mark)) << "no song writes mark " << mark;
    for (int flag : {KMusicCell::PLAY_CHORD, KMusicCell::PLAY_ARPEGGIO, KMusicCell::PLAY_LEGATO,
                     KMusicCell::PLAY_ECHO})
        EXPECT_TRUE(flags.count(flag)) << "no song plays style " << flag;
    EXPECT_TRUE(flags.count(KMusicCell::PLAY_WAV) || flags.count(KMusicCell::PLAY_WAV2)) << "no alternation";
    EXPECT_TRUE(flags.count(KMusicCell::PLAY_LONG_APPOGGIATURA)) << "no long appoggiatura";
    EXPECT_TRUE(flags.count(KMusicCell::PLAY_SHORT_APPOGGIATURA)) << "no short appoggiatura";
}
