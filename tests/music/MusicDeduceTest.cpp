// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Songs read from a music table: section order, missing and broken sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/DB/CSV/CDataManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace {

// Each test parses one song out of a table that is loaded once for the whole suite. A song's
// number leads its section ids, so song 1 yields 101 and 103, and song 3 yields 301 to 303. The
// expected values mirror the rows of music.csv under NB_TEST_DATA_DIR, so an edit to that table
// has to be matched here.
class MusicDeduce : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nb-music-XXXXXX").string();
        // mkdtemp overwrites the X's in the buffer it is given, which is why pattern is a
        // non-const string. It returns null on failure, checked before the result becomes a
        // std::string.
        char* made = mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        scratch_ = made;
        eng::FileUtil::instance().setResourceRoot(NB_TEST_DATA_DIR);
        eng::FileUtil::instance().setWritablePath(scratch_);
        ASSERT_EQ(CDataManager::GetInstance()->LoadData(DB_MUSIC, "music.csv"), 1);
    }
    static void TearDownTestSuite() {
        CDataManager::GetInstance()->UnloadData(DB_MUSIC);
        std::filesystem::remove_all(scratch_);
    }
    // Runs after the test body has returned, so the local CMusicDeduce is already destroyed when
    // the pool is drained.
    void TearDown() override { eng::AutoreleasePool::current().drain(); }

    // Keeps the builders' order, so one comparison checks both which sections exist and how they
    // are sorted.
    static std::vector<int> ids(const CMusicDeduce& d) {
        std::vector<int> out;
        for (const KMusicBlockBuilder* b : d.GetMusicBuilders()) out.push_back(b->getID());
        return out;
    }

    static inline std::string scratch_;
};

}  // namespace

TEST_F(MusicDeduce, SectionsInKeyOrderSkippingMissingRows) {
    CMusicDeduce song;
    song.ParseMusic(1);
    EXPECT_EQ(ids(song), (std::vector<int>{101, 103}));
    EXPECT_EQ(song.GetMusicName(), "Gaps Two");  // the last section read names the song

    const auto builders = song.GetMusicBuilders();
    const KMusicBlockBuilder* first = builders[0];
    EXPECT_EQ(first->getBPM(), 100);
    EXPECT_EQ(first->GetAniID(), 3);
    EXPECT_EQ(first->GetBridgeAniID(), 4);
    EXPECT_FLOAT_EQ(first->getBaseBeats(), 1.0f);
    EXPECT_EQ(first->getName(), "Gaps One");
    EXPECT_EQ(first->GetBlocks().size(), 2u);

    // Section 103 sits at index 1, because 102 has no row and leaves no placeholder.
    const KMusicBlockBuilder* third = builders[1];
    ASSERT_EQ(third->GetBlocks().size(), 2u);
    EXPECT_EQ(third->GetBlocks()[0]->GetMark()->GetMarkType(), KMusicMark::CELL_MARK_GROUP);
    EXPECT_EQ(third->GetBlocks()[0]->GetCellCount(), 3);
    EXPECT_EQ(third->GetBlocks()[1]->GetMark()->GetMarkType(), KMusicMark::CELL_MARK_ACCOMPANY);
    EXPECT_EQ(third->GetBlocks()[1]->GetAccompanyCount(), 1);  // "a" starts in f1
}

TEST_F(MusicDeduce, SongWithoutRowsIsEmpty) {
    CMusicDeduce song;
    song.ParseMusic(2);
    EXPECT_TRUE(song.GetMusicBuilders().empty());
    EXPECT_EQ(song.GetMusicName(), "");
}

// A section that fails to parse still gets a builder with its id and BPM, but without cells or
// blocks. Its error text starts at the item that failed, and section 303 after it is read normally
// and names the song.
TEST_F(MusicDeduce, BrokenSectionsStayEmptyAndDoNotStopTheSong) {
    CMusicDeduce song;
    song.ParseMusic(3);
    ASSERT_EQ(ids(song), (std::vector<int>{301, 302, 303}));
    const auto builders = song.GetMusicBuilders();
    for (int i : {0, 1}) {
        EXPECT_TRUE(builders[i]->GetTouchCells().empty()) << i;
        EXPECT_TRUE(builders[i]->GetBlocks().empty()) << i;
        EXPECT_EQ(builders[i]->getBPM(), 90) << i;
    }
    EXPECT_EQ(builders[0]->GetParseError(), "parse error: x1[K]");
    EXPECT_EQ(builders[1]->GetParseError(), "parse error: e[K");
    EXPECT_EQ(builders[2]->GetBlocks().size(), 1u);
    EXPECT_EQ(song.GetMusicName(), "Fixed");
}

// The comparison is strict: a cell of 16 ticks stays unmarked, while 17 ticks is enough for a
// mark.
TEST_F(MusicDeduce, BaseBeatsSetTheLongCellThreshold) {
    CMusicDeduce song;
    song.ParseMusic(4);
    ASSERT_EQ(song.GetMusicBuilders().size(), 1u);
    const auto& blocks = song.GetMusicBuilders()[0]->GetBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->GetMark(), nullptr);  // 16 ticks: exactly half a beat
    ASSERT_NE(blocks[1]->GetMark(), nullptr);  // 17 ticks
    ASSERT_NE(blocks[2]->GetMark(), nullptr);
}

// Tempo and speed divide by BaseBeats and a row's ticks are BaseBeats * 32 as an int: a
// section that cannot give either is left out, and the log names its row.
TEST_F(MusicDeduce, RowsWithoutPlayableBaseBeatsAreRefusedByName) {
    std::string log;
    eng::setLogSink([&log](const std::string& line) { log += line + "\n"; });
    CMusicDeduce song;
    song.ParseMusic(5);
    // The sink holds a reference to the local log, so it is replaced before that string goes out
    // of scope.
    eng::setLogSink({});
    EXPECT_EQ(ids(song), (std::vector<int>{506}));
    for (const char* row : {"501", "502", "503", "504", "505"})
        EXPECT_NE(log.find(std::string("music row ") + row), std::string::npos) << row << " in:\n" << log;
}
