// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The song-author commands end to end: `score` on single texts and `song` on every song the
// game ships, so a broken score never ships.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using tooltest::runTool;
using tooltest::ToolRun;

// Parses what the tool printed on stdout; error runs print a JSON object there too, so the tests
// use this for both outcomes. The checks are EXPECT because gtest's ASSERT macros return without a
// value and cannot stand in a function that returns a document. A bad parse is therefore recorded
// and the caller goes on with the document.
rapidjson::Document parseJson(const ToolRun& run) {
    rapidjson::Document doc;
    doc.Parse(run.out.c_str());
    EXPECT_FALSE(doc.HasParseError()) << run.out;
    EXPECT_TRUE(doc.IsObject()) << run.out;
    return doc;
}

// 32 cells: 20 of [K], 4 of [J] and 8 of [L]. At 32, 64 and 16 ticks that is 640 + 256 + 128 =
// 1024, the total the reference test expects, so changing a note here means working out both
// numbers again.
const char* const kTouch =
    "c2[K],d2[K];e2[K],c2[K];c2[K],d2[K];e2[K],c2[K];e2[K],f2[K];g2[J];e2[K],f2[K];g2[J];g2[L],a2[L],"
    "g2[L],f2[L];e2[K],c2[K];g2[L],a2[L],g2[L],f2[L];e2[K],c2[K];d2[K],g1[K];c2[J];d2[K],g1[K];c2[J];";

}  // namespace

TEST(ScoreTool, ReferenceTextGives32CellsOf1024Ticks) {
    ToolRun run = runTool({"score", kTouch});
    ASSERT_EQ(run.status, 0) << run.out;
    auto doc = parseJson(run);
    ASSERT_TRUE(doc["ok"].GetBool());
    const auto& cells = doc["cells"];
    // Has to be an ASSERT: cells[0] is read further down, and indexing an array that came back
    // short would abort the test program instead of failing one test.
    ASSERT_EQ(cells.Size(), 32u);
    int total = 0;
    for (const auto& c : cells.GetArray()) total += c["time"].GetInt();
    EXPECT_EQ(total, 1024);
    // A note comes out as the path of its sound file, not as the name written in the text.
    EXPECT_STREQ(cells[0]["symbols"][0].GetString(), "res/music/c2.mp3");
    EXPECT_EQ(doc["marks"].Size(), 0u);
}

TEST(ScoreTool, GroupsRestsAndMarksAreDescribed) {
    // One group holds two items: a chord of c1 and Q lasting [K], and QR, which has no bracketed
    // duration. They become cells 0 and 1.
    ToolRun run = runTool({"score", "2<(c1.Q)[K], QR; >"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto doc = parseJson(run);
    const auto& chord = doc["cells"][0];
    EXPECT_EQ(chord["flag"].GetInt(), 4);
    EXPECT_EQ(chord["time"].GetInt(), 32);
    // symbols and rests run in parallel: index 1 is Q in both, so a rest still has a sound path
    // and only its rests entry tells it from a note.
    EXPECT_STREQ(chord["symbols"][1].GetString(), "res/music/Q.mp3");
    EXPECT_FALSE(chord["rests"][0].GetBool());
    EXPECT_TRUE(chord["rests"][1].GetBool());
    EXPECT_EQ(chord["links"][0].GetInt(), 4);
    EXPECT_EQ(doc["cells"][1]["flag"].GetInt(), 1);
    EXPECT_EQ(doc["cells"][1]["time"].GetInt(), 384);
    // The digit before the "<" comes back as the mark's type. The group covers cells 0 and 1 and
    // its end is 2, so end is one past the last cell.
    const auto& mark = doc["marks"][0];
    EXPECT_EQ(mark["type"].GetInt(), 2);
    EXPECT_EQ(mark["start"].GetInt(), 0);
    EXPECT_EQ(mark["end"].GetInt(), 2);
}

TEST(ScoreTool, FailureExitsWithTheParserMessage) {
    ToolRun run = runTool({"score", "c1[K];x1[K]"});
    EXPECT_EQ(run.status, 1);
    auto doc = parseJson(run);
    EXPECT_FALSE(doc["ok"].GetBool());
    // Columns count from 1: "c1[K];" fills columns 1 to 6, so x1 starts at 7. A text given as an
    // argument has no file name, and "score" takes its place in the position.
    EXPECT_STREQ(doc["error"].GetString(),
                 "score:1:7: error: unknown note \"x1\": expected a note name such as c1, #f1 or A-1 (no flats)");
    EXPECT_NE(run.err.find("score:1:7: error:"), std::string::npos) << run.err;
}

// A score file of several lines: the error names the file, the line and the column, and a
// text the game's parser takes silently (a note of 0 ticks) fails the same way.
TEST(ScoreTool, FileErrorsNameLineAndColumn) {
    const std::string path = ::testing::TempDir() + "noteblitz-score-lines.txt";
    std::ofstream(path) << "c2[K], d2[K];\n  e2[K],\n  c2[Z];\n";
    ToolRun run = runTool({"score", "--file", path});
    EXPECT_EQ(run.status, 1);
    auto doc = parseJson(run);
    EXPECT_FALSE(doc["ok"].GetBool());
    EXPECT_EQ(std::string(doc["error"].GetString()),
              path + ":3:6: error: unknown duration letter \"Z\": expected H I J K L M N O P");
    std::remove(path.c_str());
}

TEST(SongTool, FirstSongMatchesTheReferenceSection) {
    ToolRun run = runTool({"song", "1"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto doc = parseJson(run);
    EXPECT_EQ(doc["song"].GetInt(), 1);
    ASSERT_GE(doc["builders"].Size(), 1u);
    const auto& b = doc["builders"][0];
    // Section ids carry the song number in the hundreds: 101 belongs to song 1.
    EXPECT_EQ(b["id"].GetInt(), 101);
    ASSERT_EQ(b["touch_cells"].Size(), 32u);
    EXPECT_STREQ(b["touch_cells"][0]["symbols"][0].GetString(), "res/music/c2.mp3");
    EXPECT_DOUBLE_EQ(b["base_beats"].GetDouble(), 1.0);
    // Accompaniment notes hang on the touch cell they sound with, each with a delay in ticks from
    // it: the first at once, the second 16 ticks later.
    const auto& first = b["touch_cells"][0]["attached"];
    ASSERT_EQ(first.Size(), 2u);
    EXPECT_EQ(first[0]["delay"].GetInt(), 0);
    EXPECT_EQ(first[1]["delay"].GetInt(), 16);
    const auto& blocks = b["blocks"];
    ASSERT_EQ(blocks.Size(), 32u);
    // Block ids count from 1 while cell indexes count from 0, so the block at index 10 has id 11
    // and starts at cell 10.
    const auto& held = blocks[10];
    EXPECT_EQ(held["id"].GetInt(), 11);
    EXPECT_EQ(held["mark"].GetInt(), 6);
    EXPECT_EQ(held["time"].GetInt(), 64);
    EXPECT_EQ(held["cells"][0].GetInt(), 10);
    ASSERT_EQ(held["accompany"].Size(), 2u);
    EXPECT_EQ(held["accompany"][1]["delay_time"].GetInt(), 16);
    // A block outside any mark has the key with a null value, so a reader can look it up without
    // testing for it first.
    EXPECT_TRUE(blocks[0]["mark"].IsNull());
    EXPECT_FALSE(blocks[0]["stop"].GetBool());
}

TEST(SongTool, ResRootAndMissingTable) {
    ToolRun ok = runTool({"song", "--res", NB_DEFAULT_ASSETS_DIR, "1"});
    EXPECT_EQ(ok.status, 0) << ok.out;
    ToolRun missing = runTool({"song", "--res", "/nonexistent-noteblitz-root", "1"});
    // Status 1 means the command was understood but failed, with the reason in the JSON. Status 2,
    // below, means the command line itself was wrong: no song number, or one that is not a number.
    EXPECT_EQ(missing.status, 1);
    auto doc = parseJson(missing);
    EXPECT_FALSE(doc["ok"].GetBool());
    EXPECT_NE(std::string(doc["error"].GetString()).find("music table"), std::string::npos);
    EXPECT_EQ(runTool({"song"}).status, 2);
    EXPECT_EQ(runTool({"song", "x1"}).status, 2);
}

TEST(SongTool, BrokenSectionFailsWithItsMessage) {
    const std::string root = std::string(NB_TEST_DATA_DIR) + "/song";
    ToolRun good = runTool({"song", "--res", root, "1"});
    EXPECT_EQ(good.status, 0) << good.out;
    auto g = parseJson(good);
    EXPECT_STREQ(g["name"].GetString(), "Two Parts");
    ASSERT_EQ(g["builders"].Size(), 2u);
    // Builders are found by position, not by id: the second entry is section 103.
    EXPECT_EQ(g["builders"][1]["id"].GetInt(), 103);

    // Song 2 sits in the same table as song 1, which has just passed, so an error in one song does
    // not fail another. The line in the message is that of the table file.
    ToolRun bad = runTool({"song", "--res", root, "2"});
    EXPECT_EQ(bad.status, 1);
    auto doc = parseJson(bad);
    EXPECT_FALSE(doc["ok"].GetBool());
    EXPECT_EQ(doc["song"].GetInt(), 2);
    EXPECT_EQ(std::string(doc["error"].GetString()),
              root + "/res/DB/music.csv:5:26: error: Touch: expected \"[\" and a duration right after the group's \")\"");

    EXPECT_EQ(runTool({"song", "--res", root, "7"}).status, 1);  // no such song
}

// Every song of the shipped table, found from the table itself so new songs are covered.
TEST(SongTool, EveryShippedSongParses) {
    const std::string path = std::string(NB_DEFAULT_ASSETS_DIR) + "/res/DB/music.csv";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "the shipped music table is missing: " << path;
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line.rfind("Id,", 0), 0u) << "the music table should start with its Id column: " << line;
    std::set<int> songs;
    while (std::getline(in, line)) {
        // atoi stops at the first comma, so it yields the Id, and it gives 0 for a line that does
        // not start with a number; such lines are skipped.
        int key = std::atoi(line.c_str());
        // Sections 101 and 102 both divide down to song 1, and the set keeps it once, so each song
        // runs once.
        if (key > 0) songs.insert(key / 100);
    }
    // Without this an empty table would pass, since the loop below would check nothing.
    ASSERT_FALSE(songs.empty()) << path << " has no songs";
    for (int song : songs) {
        ToolRun run = runTool({"song", std::to_string(song)});
        EXPECT_EQ(run.status, 0) << "song " << song << ": " << run.out;
        // The failure is already recorded; going on to the next song lets one run report every
        // broken one.
        if (run.status != 0) continue;
        auto doc = parseJson(run);
        for (const auto& b : doc["builders"].GetArray())
            EXPECT_GT(b["blocks"].Size(), 0u) << "song " << song << " section " << b["id"].GetInt();
    }
}

// The preview draws one strip a section from the song's blocks: its height follows the rows
// (16 one-row tiles; then a held tile of 3 rows, a group of 1 and a long tile of 2), and a
// song with errors draws nothing.
TEST(PreviewTool, OneStripASectionSizedByItsRows) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "noteblitz-preview";
    // A failed ASSERT leaves the test before its clean-up at the end, so strips from an earlier
    // run may still be here and could satisfy the checks.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "song.csv")
        << "Id,TID,BPM,Name,Touch,Accompany,Desc,BaseBeats,AniID,BridgeAniID\n"
           "101,1,120,\"Strip\",\"c1[K],d1[K],e1[K],f1[K],g1[K],a1[K],b1[K],c2[K],c2[K],b1[K],a1[K],g1[K],f1[K],e1[K],"
           "d1[K],c1[K]\",\"c[I],g[I],c[I],g[I]\",\"\",1.0,1,11\n"
           "102,1,120,\"Strip\",\"6<c1[J],e1[K]>,2<g1[L],g1[L]>,c1[J]\",\"c[I],c[J]\",\"\",1.0,1,11\n";
    ToolRun run = runTool({"preview", (dir / "song.csv").string(), "--out", (dir / "out").string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    auto doc = parseJson(run);
    ASSERT_EQ(doc["strips"].Size(), 2u);
    // 48 pixels a row and a column, 8 of margin around the board.
    const struct {
        const char* file;
        int rows;
    } strips[] = {{"section-1.png", 16}, {"section-2.png", 6}};
    for (const auto& strip : strips) {
        std::ifstream png(dir / "out" / strip.file, std::ios::binary);
        // 24 bytes reach just far enough into a PNG: 8 of signature, 4 of chunk length, 4 of chunk
        // type, then width and height as 4-byte big-endian numbers at offsets 16 and 20.
        unsigned char header[24] = {};
        png.read(reinterpret_cast<char*>(header), sizeof header);
        // Fails for a missing file and for one shorter than 24 bytes, as a short read sets the
        // stream's fail state too.
        ASSERT_TRUE(png) << strip.file;
        const int width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
        const int height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
        // The board is 4 columns wide whatever the song: 4 * 48 + 16 = 208 pixels. The heights are
        // 16 * 48 + 16 = 784 and 6 * 48 + 16 = 304.
        EXPECT_EQ(width, 4 * 48 + 16) << strip.file;
        EXPECT_EQ(height, strip.rows * 48 + 16) << strip.file;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "index.html"));

    std::ofstream(dir / "bad.csv") << "Id,TID,BPM,Name,Touch,Accompany,Desc,BaseBeats,AniID,BridgeAniID\n"
                                      "101,1,120,\"Bad\",\"c1[Z]\",\"\",\"\",1.0,1,11\n";
    ToolRun bad = runTool({"preview", (dir / "bad.csv").string(), "--out", (dir / "bad").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.csv:2:21: error: Touch: unknown duration letter"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad" / "section-1.png"));
    EXPECT_EQ(runTool({"preview", (dir / "song.csv").string()}).status, 2) << "--out is needed";
    std::filesystem::remove_all(dir);
}

// The level table against the music table: a level whose song is not there, and stars that
// fall, each named at its line; the shipped tables pass.
TEST(SongTool, LevelsCheckNamesAMissingSongAndFallingStars) {
    EXPECT_EQ(runTool({"song", "--levels"}).status, 0) << "the shipped tables";
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "noteblitz-levels";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "res" / "DB");
    std::filesystem::copy_file(std::string(NB_TEST_DATA_DIR) + "/song/res/DB/music.csv", root / "res" / "DB" / "music.csv");
    std::ofstream(root / "res" / "DB" / "level.csv") << "Id,Name,bgm,StarOne,StarTwo,StarThree\n"
                                                         "1,Level 1,1,1,2,3\n"
                                                         "3,Level 3,3,1,2,3\n"
                                                         "1,Again,1,2,1,3\n";
    ToolRun run = runTool({"song", "--res", root.string(), "--levels"});
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string level = (root / "res" / "DB" / "level.csv").string();
    EXPECT_NE(run.err.find(level + ":3:1: error: Id: level 3 plays song 3, which has no section"), std::string::npos)
        << run.err;
    // Both errors come from the same run, so the check goes on past the first. Column 11 is where
    // StarOne begins, after "1,Again,1,": the three stars are judged together and reported at the
    // first, though the fall is at StarTwo.
    EXPECT_NE(run.err.find(level + ":4:11: error: StarOne, StarTwo, StarThree: expected passes from 1 up"),
              std::string::npos)
        << run.err;
    std::filesystem::remove_all(root);
}
