// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The author's checks: a strict reading of score texts that names the place of each problem,
// and the rules of a whole song file, with FILE:LINE:COLUMN positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/ScoreCheck.h"
#include "Game/Logic/CLevelInfo.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Core/music/SongSource.h"
#include "engine/base/AutoreleasePool.h"

namespace {

struct Checked {
    bool ok;
    std::vector<ScoreIssue> issues;
};

Checked check(const std::string& text) {
    Checked c;
    c.ok = checkScore(text, c.issues);
    return c;
}

std::string firstError(const Checked& c) {
    for (const ScoreIssue& i : c.issues)
        if (i.error) return i.message;
    return "";
}

}  // namespace

// Everything the game's parser takes silently as something else (a note of 0 ticks, a rest, a
// mark that forms no tile) or refuses, with where it starts and a word of what was expected.
TEST(ScoreCheck, SilentMistakesAreErrorsAtTheirPlace) {
    struct Case {
        const char* text;
        size_t offset;
        const char* says;
    } cases[] = {
        {"c2[Z]", 3, "unknown duration letter \"Z\""},
        {"c2[]", 2, "empty duration"},
        {"c2[k]", 3, "unknown duration letter \"k\""},
        {"c2[T]", 3, "\"T\" is a rest letter"},
        {"c2[KZ]", 4, "unknown duration letter \"Z\""},
        {"c1[K], 2<c2[L],d2[L]", 7, "\"2<\" is never closed"},
        {"c2[K] d2[K]", 6, "white space does not separate items"},
        {"c1[K];\n  x2[K]", 9, "unknown note \"x2\""},
        {"4<c1[K]>", 0, "unknown mark \"4<\""},
        {"c1[K]Q", 5, "turn the whole item into a rest"},
        {"(c1.e1[K]", 0, "\"(\" is never closed"},
        {"c1K", 2, "expected \"c1[K]\""},
        {"c1[K", 2, "\"[\" is never closed"},
        {"c1[K], >", 7, "closes no mark"},
        {"(c1..e1)[K]", 4, "empty note name"},
        {"[K]", 0, "expected a note name"},
        {"Q>", 1, "a rest cannot close a mark"},
        {"2<3<c1[K]", 2, "one mark opener per item"},
        {"(c1.e1)x[K]", 7, "right after the group"},
    };
    for (const Case& c : cases) {
        Checked r = check(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        ASSERT_FALSE(r.issues.empty()) << c.text;
        const ScoreIssue* first = nullptr;
        for (const ScoreIssue& i : r.issues)
            if (i.error && !first) first = &i;
        ASSERT_NE(first, nullptr) << c.text;
        EXPECT_EQ(first->offset, c.offset) << c.text << ": " << first->message;
        EXPECT_NE(first->message.find(c.says), std::string::npos) << c.text << ": " << first->message;
    }
}

// What the notation means on purpose passes, and a warning never blocks: the forms of the
// notation's own examples, and names the parser resolves by prefix.
TEST(ScoreCheck, WrittenFormsPassAndWarningsStayWarnings) {
    const char* good[] = {"", " ; , ", "c2[K],d2[K];e2[K]", "QR", "2<c1[K], e1[K]>", "(c1~e1~g1)[J]",
                          "(c1.e1@g1)[K]", "!e2[L]", "(c1.Q)[K]", "6<c1[K], d1[K]>", "5<c1[L],d1[L]>",
                          "c1 [ K L ]", "#f1[K]", "2<, c1[K], >", "(b1!c2)[K]", "A-3[K],c5[K]"};
    for (const char* text : good) {
        Checked r = check(text);
        EXPECT_TRUE(r.ok) << text << ": " << firstError(r);
        EXPECT_TRUE(r.issues.empty()) << text << ": " << r.issues.front().message;
        // The strict reading never passes what the game's parser refuses.
        std::vector<KMusicCell*> cells;
        std::vector<KMusicMark*> marks;
        EXPECT_TRUE(KMusicBlockBuilder::parseMusicCells(text, cells, marks)) << text;
        KMusicBlockBuilder::releaseCells(cells);
        KMusicBlockBuilder::releaseMarks(marks);
    }
    struct Warned {
        const char* text;
        const char* says;
    } warned[] = {
        {"C[K]", "it plays C-2"},
        {"2<, >", "holds no cell"},
        {"2<c1[K], 3<d1[K]>, e1[K]>", "inside another mark"},
        {"1<c1[K]>", "forms no tile"},
    };
    for (const Warned& w : warned) {
        Checked r = check(w.text);
        EXPECT_TRUE(r.ok) << w.text << ": " << firstError(r);
        ASSERT_EQ(r.issues.size(), 1u) << w.text;
        EXPECT_FALSE(r.issues[0].error) << w.text;
        EXPECT_NE(r.issues[0].message.find(w.says), std::string::npos) << w.text << ": " << r.issues[0].message;
    }
}

TEST(ScoreCheck, LineAndColumnCountFromOne) {
    int line = 0, column = 0;
    scoreLineColumn("c1[K],\n  x2[K]", 9, &line, &column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);
    scoreLineColumn("c2[Z]", 3, &line, &column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 4);
}

namespace {

const char* const kHeader = "Id,TID,BPM,Name,Touch,Accompany,Desc,BaseBeats,AniID,BridgeAniID\n";
// Sixteen one-beat tiles with an accompaniment of the same length: the smallest first section.
const std::string kMelody = "\"c1[K],d1[K],e1[K],f1[K],g1[K],a1[K],b1[K],c2[K],c2[K],b1[K],a1[K],g1[K],f1[K],e1[K],d1[K],c1[K]\"";
const std::string kBass = "\"c[I],g[I],c[I],g[I]\"";

class SongFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("noteblitz-songcheck-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path dir_;
};

std::string row(const std::string& id, const std::string& bpm, const std::string& touch, const std::string& accompany,
                const std::string& beats = "1.0", const std::string& ani = "1", const std::string& bridge = "11") {
    return id + ",1," + bpm + ",\"My Song\"," + touch + "," + accompany + ",\"\"," + beats + "," + ani + "," + bridge + "\n";
}

// The issues as their one-line texts, for messages that show them all.
std::string shown(const SongSource& song) {
    std::string out;
    for (const SongIssue& i : song.issues) out += i.format() + "\n";
    return out;
}

bool hasIssue(const SongSource& song, bool error, int line, int column, const std::string& says) {
    for (const SongIssue& i : song.issues)
        if (i.error == error && i.line == line && (column < 0 || i.column == column) && i.message.find(says) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST_F(SongFileTest, AGoodSongChecksCleanBuildsAndMeasures) {
    const std::string path = write("good.csv", std::string(kHeader) + row("101", "120", kMelody, kBass) +
                                                   row("102", "150", "\"6<c1[J],e1[K]>,2<g1[L],g1[L]>\"", "\"c[K],e[K],g[K],c1[K]\""));
    SongSource song;
    ASSERT_TRUE(loadSongFile(dir_.string(), song)) << shown(song);   // the folder names its one file
    EXPECT_EQ(song.file, path);
    EXPECT_EQ(song.name, "My Song");
    ASSERT_EQ(song.sections.size(), 2u);
    EXPECT_TRUE(song.issues.empty()) << shown(song);
    // 16 tiles in 8 s at 120, then 2 tiles (a long one and a group) in 1.6 s at 150.
    EXPECT_EQ(song.difficulty.rows, 18);
    EXPECT_NEAR(song.difficulty.seconds, 9.6, 1e-9);
    EXPECT_NEAR(song.difficulty.busiestRowsPerSecond, 2.0, 1e-9);
    EXPECT_STREQ(song.difficulty.grade.c_str(), "easy");

    std::unique_ptr<CMusicDeduce> deduce = buildSong(song, 100001, 2, 1.5);
    eng::AutoreleasePool::current().drain();
    ASSERT_NE(deduce, nullptr);
    ASSERT_EQ(deduce->GetMusicBuilders().size(), 1u);   // from the second section on
    EXPECT_EQ(deduce->GetMusicBuilders()[0]->getID(), 10000102);
    EXPECT_EQ(deduce->GetMusicBuilders()[0]->getBPM(), 225);   // 150 at speed 1.5
}

// Each problem of the issue's list, in a file of several lines: the line of the row and the
// column of the field (or of the very character in a score).
TEST_F(SongFileTest, ProblemsNameTheirLineAndColumn) {
    const std::string text = std::string(kHeader) + row("101", "abc", kMelody, kBass, "1.0", "77", "99") +
                             "102,1,120,My Song,c1[K],d1[K],e1[K],\"\",1.0,1,11\n" +
                             row("103", "120", "\"c1[K],c2[Z]\"", "\"c[K],c[K]\"");
    const std::string path = write("bad.csv", text);
    SongSource song;
    EXPECT_FALSE(loadSongFile(path, song));
    EXPECT_TRUE(hasIssue(song, true, 2, 7, "BPM: expected a whole number")) << shown(song);
    EXPECT_TRUE(hasIssue(song, true, 2, 148, "AniID: expected a background loop")) << shown(song);
    EXPECT_TRUE(hasIssue(song, true, 2, 151, "BridgeAniID: expected a bridge")) << shown(song);
    EXPECT_TRUE(hasIssue(song, true, 3, 0, "quote Name, Touch, Accompany and Desc")) << shown(song);
    // "c2[Z]": the Z sits at column 31 of line 4.
    EXPECT_TRUE(hasIssue(song, true, 4, 31, "Touch: unknown duration letter")) << shown(song);
    const SongIssue* first = song.firstError();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->format(), path + ":2:7: error: BPM: expected a whole number of beats per minute, found \"abc\"");
}

TEST_F(SongFileTest, SectionRulesOfTheGuide) {
    // A first section of 4 tiles, an accompaniment shorter than its melody, and groups of the
    // wrong length (a warning: it plays, out of step).
    const std::string text = std::string(kHeader) + row("101", "120", "\"c1[K],d1[K],e1[K],f1[K]\"", "\"c[J]\"") +
                             row("102", "120", "\"2<c1[K],d1[K]>,3<e1[K],f1[K]>\"", "\"c[I]\"");
    SongSource song;
    EXPECT_FALSE(loadSongFile(write("rules.csv", text), song));
    EXPECT_TRUE(hasIssue(song, true, 2, 22, "the first section has 4 tiles; it needs at least 16")) << shown(song);
    EXPECT_TRUE(hasIssue(song, true, 2, 48, "Accompany: lasts 2 beats where Touch lasts 4 beats")) << shown(song);
    EXPECT_TRUE(hasIssue(song, false, 3, 22, "the group lasts 2 beats but is drawn one row high")) << shown(song);
    EXPECT_FALSE(hasIssue(song, false, 3, 37, "big tile")) << shown(song);   // 2 beats, two rows: right
    EXPECT_FALSE(hasIssue(song, true, 3, -1, "Accompany")) << shown(song);
}

TEST_F(SongFileTest, FileLevelProblems) {
    struct Case {
        std::string name;
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"empty.csv", "", 0, "the file is empty"},
        {"header.csv", "Id,TID,BPM\n", 1, "no column \"Name\""},
        {"rows.csv", kHeader, 0, "holds no section"},
        {"order.csv", std::string(kHeader) + row("102", "120", kMelody, kBass) + row("101", "120", kMelody, kBass), 3,
         "sections are listed in order"},
        {"songs.csv", std::string(kHeader) + row("101", "120", kMelody, kBass) + row("202", "120", kMelody, kBass), 3,
         "the same song number"},
        {"section.csv", std::string(kHeader) + row("115", "120", kMelody, kBass), 2, "run from 01 to 14"},
        {"beats.csv", std::string(kHeader) + row("101", "120", kMelody, kBass, "0"), 2, "BaseBeats: expected"},
        // A column named twice, and a row as long as the names are distinct: Accompany would
        // lie past the row's end (a fuzzer's find, which crashed).
        {"twice.csv", "Id,TID,BPM,Name,Desc,Desc,BaseBeats,AniID,BridgeAniID,Touch,Accompany\n"
                      "101,1,120,x,d,0.25,0,0,c1[K],c[K]\n", 1, "names the column \"Desc\" twice"},
    };
    for (const Case& c : cases) {
        SongSource song;
        EXPECT_FALSE(loadSongFile(write(c.name, c.text), song)) << c.name;
        const SongIssue* first = song.firstError();
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_EQ(first->line, c.line) << c.name << ": " << first->format();
        EXPECT_NE(first->message.find(c.says), std::string::npos) << c.name << ": " << first->format();
    }
    SongSource missing;
    EXPECT_FALSE(loadSongFile((dir_ / "nothing-here").string(), missing));
    ASSERT_NE(missing.firstError(), nullptr);
    EXPECT_NE(missing.firstError()->format().find("no such file"), std::string::npos) << missing.firstError()->format();
}

// ---- Authors' songs: test-play, reload and the shelf's own records --------------------------

namespace {

std::string songText(const std::string& name, const std::string& firstScore = "c2[K]") {
    return std::string(kHeader) + "101,1,120,\"" + name +
           "\",\"c1[K],d1[K],e1[K],f1[K],g1[K],a1[K],b1[K]," + firstScore +
           ",c2[K],b1[K],a1[K],g1[K],f1[K],e1[K],d1[K],c1[K]\"," + kBass + ",\"\",1.0,1,11\n";
}

}  // namespace

class AuthorSongsTest : public SongFileTest {
protected:
    void TearDown() override {
        AuthorSongs::instance().clear();
        SongFileTest::TearDown();
    }
};

// A reload after an edit that broke the song keeps the last good music (a battle may be
// playing it) and shows the new problems; the fixed file replaces it.
TEST_F(AuthorSongsTest, AReloadWithErrorsKeepsTheLastGoodMusic) {
    const std::string path = write("tune.csv", songText("First"));
    AuthorSongs& songs = AuthorSongs::instance();
    const int level = songs.setTestPlay(path, 1, 1.0);
    EXPECT_TRUE(AuthorSongs::isAuthorLevel(level));
    CMusicDeduce* first = songs.music(level);
    ASSERT_NE(first, nullptr);

    write("tune.csv", songText("Broken", "c2[Z]"));
    EXPECT_FALSE(songs.reload(level));
    EXPECT_EQ(songs.music(level), first) << "the old music plays on";
    ASSERT_NE(songs.song(level)->source.firstError(), nullptr);
    EXPECT_NE(songs.song(level)->source.firstError()->message.find("unknown duration letter"), std::string::npos);

    write("tune.csv", songText("Second"));
    EXPECT_TRUE(songs.reload(level));
    ASSERT_NE(songs.music(level), nullptr);
    EXPECT_EQ(songs.music(level)->GetMusicName(), "Second");
    EXPECT_EQ(first->GetMusicName(), "First") << "the replaced music stays alive for a battle still on it";

    int best = 0, stars = 0;
    songs.book(level, 50, 2, &best, &stars);
    EXPECT_EQ(best, 50);
    EXPECT_FALSE(std::filesystem::exists(dir_ / AuthorSongs::kRecordsFile)) << "a test-play keeps no record";
}

// The shelf lists every song of its folder, broken ones with their error, in name order; a
// better result is written to the shelf's own store and read back, kept for songs taken away.
TEST_F(AuthorSongsTest, TheShelfListsEverySongAndKeepsItsRecords) {
    std::filesystem::create_directories(dir_ / "songs" / "b-folder");
    write("songs/a.csv", songText("Alpha"));
    write("songs/b-folder/song.csv", songText("Beta"));
    write("songs/c.csv", songText("Gamma", "c2[Z]"));
    write("songs/notes.txt", "not a song");
    AuthorSongs& songs = AuthorSongs::instance();
    songs.loadShelf(dir_.string());
    std::vector<const AuthorSongs::Song*> shelf = songs.shelf();
    ASSERT_EQ(shelf.size(), 3u);
    EXPECT_EQ(shelf[0]->key, "a.csv");
    EXPECT_EQ(shelf[1]->key, "b-folder");
    EXPECT_EQ(shelf[1]->source.name, "Beta");
    EXPECT_EQ(shelf[2]->key, "c.csv");
    EXPECT_EQ(shelf[2]->music, nullptr) << "listed, not playable";
    ASSERT_NE(shelf[2]->source.firstError(), nullptr);

    int best = 0, stars = 0;
    songs.book(shelf[1]->level, 120, 3, &best, &stars);
    songs.book(shelf[1]->level, 80, 1, &best, &stars);
    EXPECT_EQ(best, 120);
    EXPECT_EQ(stars, 3);
    const int levelOfBeta = shelf[1]->level;

    std::filesystem::remove(dir_ / "songs" / "a.csv");
    songs.loadShelf(dir_.string());
    shelf = songs.shelf();
    ASSERT_EQ(shelf.size(), 2u);
    EXPECT_EQ(shelf[0]->key, "b-folder");
    EXPECT_EQ(shelf[0]->level, levelOfBeta) << "a song keeps its level while it stays on the shelf";
    EXPECT_EQ(shelf[0]->bestScore, 120);
    EXPECT_EQ(shelf[0]->bestStars, 3);

    // Playing it leaves the campaign's current level alone, and the way back is the shelf.
    CLevelManager* levels = CLevelManager::GetInstance();
    CLevelInfo info;
    ASSERT_TRUE(levels->LoadLeve(1, info));
    ASSERT_TRUE(levels->LoadLeve(levelOfBeta, info)) << "never locked";
    EXPECT_EQ(info.id, levelOfBeta);
    EXPECT_EQ(info.name, "Beta");
    EXPECT_EQ(levels->GetCurLevel(), 1);
    EXPECT_FALSE(levels->Defeating(levelOfBeta)) << "unlocks nothing";
    EXPECT_EQ(songs.takeReturnToShelf(), levelOfBeta);
    EXPECT_EQ(songs.takeReturnToShelf(), 0) << "once";

    // A fresh process reads the store back.
    songs.clear();
    songs.loadShelf(dir_.string());
    EXPECT_EQ(songs.shelf()[0]->bestScore, 120);
    int one = 0, two = 0, three = 0;
    AuthorSongs::starThresholds(*songs.shelf()[0], &one, &two, &three);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(three, 3) << "three stars are three passes of a one-section song";
}

TEST_F(SongFileTest, ATableSongThatIsNotThereIsAnError) {
    const std::string table = write("music.csv", songText("Only"));
    SongSource song;
    EXPECT_FALSE(loadSongFromTable(table, 7, song));
    ASSERT_NE(song.firstError(), nullptr);
    EXPECT_NE(song.firstError()->message.find("no section of song 7 (rows 701 to 714)"), std::string::npos);
    EXPECT_TRUE(loadSongFromTable(table, 1, song)) << song.firstError()->format();
}
