// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The score notation: every written form, the marks, and the texts that must fail.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicNoteTable.h"
#include "MusicTestUtil.h"
#include "engine/base/Log.h"

using musictest::notesOf;
using musictest::Parsed;

// Lookup takes the first entry that starts with the given name, so a short name has to stand
// before the longer ones it begins: "c" at 27 comes before "c1" at 39. The round trip from index
// to name and back fails if that order is broken, and the set catches a name listed twice.
TEST(NoteTable, EveryExactNameFindsItselfAndSoundsItsOwnSample) {
    std::set<std::string> seen;
    for (int i = 0; i < KMusicNoteTable::kNoteCount; ++i) {
        std::string name = KMusicNoteTable::GetName(i);
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        EXPECT_EQ(KMusicNoteTable::FindNote(name.data(), name.size()), i) << name;
    }
    // Fixed anchors catch a shift of the whole table, which the round trip above would not notice.
    // An octave is 12 entries: c1 at 39 plus four octaves gives c5 at 87.
    EXPECT_STREQ(KMusicNoteTable::GetName(0), "A-3");
    EXPECT_STREQ(KMusicNoteTable::GetName(27), "c");
    EXPECT_STREQ(KMusicNoteTable::GetName(39), "c1");
    EXPECT_STREQ(KMusicNoteTable::GetName(87), "c5");
}

// The given name may be shorter than the entry but not longer. An empty name therefore matches
// entry 0, and "C" stops at 3, while "c55" matches nothing. Blanks are not trimmed at this level,
// so "c1 " fails too.
TEST(NoteTable, PrefixMatchingTakesTheFirstEntry) {
    struct Case {
        std::string name;
        int index;
    } cases[] = {
        {"", 0},
        {"C", 3},
        {"#", 1},
        {"c", 27},
        {"c1", 39},
        {"#c", 28},
        {"b4", 86},
        {"x1", -1},
        {"c55", -1},
        {"c1 ", -1},
        {std::string("c\0", 2), -1},
    };
    // The length is passed along with the data so that the two-byte name of "c" and a NUL is
    // compared whole. Stopping at the NUL would find "c" at 27 instead of failing.
    for (const auto& c : cases)
        EXPECT_EQ(KMusicNoteTable::FindNote(c.name.data(), c.name.size()), c.index) << "'" << c.name << "'";
}

TEST(ScoreNotation, ReferenceTappedPartIs32SingleNotesOf1024Ticks) {
    Parsed p(musictest::kTouch);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.cells.size(), 32u);
    EXPECT_TRUE(p.marks.empty());
    EXPECT_EQ(p.totalTicks(), 1024);
    for (const KMusicCell* c : p.cells) {
        EXPECT_EQ(c->GetPlayFlag(), KMusicCell::PLAY_SINGLE);
        EXPECT_EQ(c->GetSymbols().size(), 1u);
        EXPECT_TRUE(c->GetLinks().empty());
    }
    EXPECT_EQ(p.cells[0]->GetSymbols()[0]->GetPath(), "res/music/c2.mp3");
    EXPECT_EQ(p.cells[0]->GetTime(), 32);
    // The cells picked here cover the three lengths used in the part: K is 32 ticks, J is 64 and L
    // is 16.
    EXPECT_EQ(notesOf(*p.cells[10]), std::vector<std::string>{"g2"});
    EXPECT_EQ(p.cells[10]->GetTime(), 64);
    EXPECT_EQ(p.cells[14]->GetTime(), 16);
}

// The total equals that of the tapped part, so both end together. Letters in one bracket add up:
// [KL] on cell 1 is 32 + 16 = 48 ticks. A chord counts its time once, not once per note.
TEST(ScoreNotation, ReferenceAccompanimentIs30CellsOf1024Ticks) {
    Parsed p(musictest::kAccompany);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.cells.size(), 30u);
    EXPECT_EQ(p.totalTicks(), 1024);
    EXPECT_EQ(notesOf(*p.cells[0]), std::vector<std::string>{"c1"});
    EXPECT_EQ(p.cells[0]->GetTime(), 16);
    EXPECT_EQ(notesOf(*p.cells[1]), std::vector<std::string>{"g1"});
    EXPECT_EQ(p.cells[1]->GetTime(), 48);
    const KMusicCell* chord = p.cells[14];
    EXPECT_EQ(notesOf(*chord), (std::vector<std::string>{"c1", "f1", "a1"}));
    EXPECT_EQ(chord->GetLinks(), (std::vector<int>{4, 4}));
    EXPECT_EQ(chord->GetPlayFlag(), KMusicCell::PLAY_CHORD);
    EXPECT_EQ(chord->GetTime(), 64);
}

// Each text is a single item. Duration letters halve from H = 256 down to P = 1, so all nine add
// up to 511. Rest letters work the same way outside brackets: QR is 256 + 128 = 384. A rest letter
// after a note replaces the whole item, so c1[K]Q is a rest of 256 ticks and the 32 of the K are
// dropped.
TEST(ScoreNotation, ItemForms) {
    struct Case {
        const char* text;
        // With mixed separators the flag does not depend on the first one alone: "." with "@" and
        // "~" with "@" both give an arpeggio, and "~" with "." gives a legato.
        int flag;
        int ticks;
        // Names as resolved by the note table, not as written: "C" expects C-2, and an empty name
        // expects A-3, the first entry.
        std::vector<std::string> notes;
        // One code per separator, in written order. Do not assume one fewer than the notes:
        // "(c1.)" keeps its link of 4 although no second note follows.
        std::vector<int> links;
    } cases[] = {
        {"QR", KMusicCell::PLAY_REST, 384, {}, {}},
        {"Y", KMusicCell::PLAY_REST, 1, {}, {}},
        {"c1[K]Q", KMusicCell::PLAY_REST, 256, {}, {}},
        {"c1[KK]", KMusicCell::PLAY_SINGLE, 64, {"c1"}, {}},
        {"c1[J]", KMusicCell::PLAY_SINGLE, 64, {"c1"}, {}},
        {"c1[LK]", KMusicCell::PLAY_SINGLE, 48, {"c1"}, {}},
        {"c1[HIJKLMNOP]", KMusicCell::PLAY_SINGLE, 511, {"c1"}, {}},
        {"c1[]", KMusicCell::PLAY_SINGLE, 0, {"c1"}, {}},
        {"c1[KQ]", KMusicCell::PLAY_SINGLE, 32, {"c1"}, {}},  // a rest letter in brackets adds nothing
        {"c[K]", KMusicCell::PLAY_SINGLE, 32, {"c"}, {}},
        {"C[K]", KMusicCell::PLAY_SINGLE, 32, {"C-2"}, {}},
        {"#f1[M]", KMusicCell::PLAY_SINGLE, 8, {"#f1"}, {}},
        {"[K]", KMusicCell::PLAY_SINGLE, 32, {"A-3"}, {}},
        {" c 1\t[ K\n] ", KMusicCell::PLAY_SINGLE, 32, {"c1"}, {}},
        {"!e2[L]", KMusicCell::PLAY_MARKED, 16, {"e2"}, {}},
        {"(c1.e1.g1)[J]", KMusicCell::PLAY_CHORD, 64, {"c1", "e1", "g1"}, {4, 4}},
        {"(c1~e1~g1)[J]", KMusicCell::PLAY_LEGATO, 64, {"c1", "e1", "g1"}, {16, 16}},
        {"(c1.e1@g1)[K]", KMusicCell::PLAY_ARPEGGIO, 32, {"c1", "e1", "g1"}, {4, 8}},
        {"(c1~e1@g1)[J]", KMusicCell::PLAY_ARPEGGIO, 64, {"c1", "e1", "g1"}, {16, 8}},
        {"(c1~e1.g1)[K]", KMusicCell::PLAY_LEGATO, 32, {"c1", "e1", "g1"}, {16, 4}},
        {"(c1&e1)[K]", KMusicCell::PLAY_WAV, 32, {"c1", "e1"}, {64}},
        {"(c1^e1)[K]", KMusicCell::PLAY_WAV2, 32, {"c1", "e1"}, {128}},
        {"(c1$e1)[K]", KMusicCell::PLAY_ECHO, 32, {"c1", "e1"}, {256}},
        {"(c1%e1)[K]", KMusicCell::PLAY_LONG_APPOGGIATURA, 32, {"c1", "e1"}, {512}},
        {"(c1!e1)[K]", KMusicCell::PLAY_SHORT_APPOGGIATURA, 32, {"c1", "e1"}, {1024}},
        {"(c1.Q)[K]", KMusicCell::PLAY_CHORD, 32, {"c1", "Q(rest)"}, {4}},
        {"(c1..e1)[K]", KMusicCell::PLAY_CHORD, 32, {"c1", "A-3", "e1"}, {4, 4}},
        {"(c1)[L]", KMusicCell::PLAY_CHORD, 16, {"c1"}, {}},
        {"(c1.)[L]", KMusicCell::PLAY_CHORD, 16, {"c1"}, {4}},
    };
    for (const auto& c : cases) {
        Parsed p(c.text);
        ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
        ASSERT_EQ(p.cells.size(), 1u) << c.text;
        const KMusicCell* cell = p.cells[0];
        EXPECT_EQ(cell->GetPlayFlag(), c.flag) << c.text;
        EXPECT_EQ(cell->GetTime(), c.ticks) << c.text;
        EXPECT_EQ(notesOf(*cell), c.notes) << c.text;
        EXPECT_EQ(cell->GetLinks(), c.links) << c.text;
    }
}

// A rest inside a group still has a path, so only IsRest tells it from a note. The group's length
// comes from its bracket, not from the rest letter.
TEST(ScoreNotation, RestSymbolInGroupIsSilentWithItsLetterPath) {
    Parsed p("(c1.Q)[K]");
    ASSERT_TRUE(p.ok);
    const auto& syms = p.cells[0]->GetSymbols();
    ASSERT_EQ(syms.size(), 2u);
    EXPECT_FALSE(syms[0]->IsRest());
    EXPECT_EQ(syms[0]->GetPath(), "res/music/c1.mp3");
    EXPECT_TRUE(syms[1]->IsRest());
    EXPECT_EQ(syms[1]->GetPath(), "res/music/Q.mp3");
}

// Success does not promise a cell: callers must cope with empty lists after a parse that returned
// true.
TEST(ScoreNotation, EmptyAndSeparatorOnlyTextsSucceedWithNothing) {
    for (const char* text : {"", " ", ";;", " ,;\n, ;\t"}) {
        Parsed p(text);
        EXPECT_TRUE(p.ok) << "'" << text << "'";
        EXPECT_TRUE(p.cells.empty()) << "'" << text << "'";
        EXPECT_TRUE(p.marks.empty()) << "'" << text << "'";
    }
}

TEST(ScoreNotation, SemicolonAndCommaSeparateAlike) {
    Parsed a("c1[K];d1[L],e1[M]");
    Parsed b("c1[K],d1[L];e1[M];");
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.cells.size(), 3u);
    ASSERT_EQ(b.cells.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(notesOf(*a.cells[i]), notesOf(*b.cells[i]));
        EXPECT_EQ(a.cells[i]->GetTime(), b.cells[i]->GetTime());
    }
}

// Positions are cell indexes with the end one past the last cell: a mark around only the second
// cell is 1 to 2. Equal start and end means it holds no cell.
struct MarkExpect {
    int type;
    unsigned start, end;
};

// Positions count every cell parsed so far, rests included, so in "2<;c1[K];QR;>" the mark ends at
// 2. The type is the written digit, except that 1 gives type 0.
TEST(ScoreNotation, Marks) {
    struct Case {
        const char* text;
        size_t cells;
        std::vector<MarkExpect> marks;
    } cases[] = {
        {"2<c1[K],e1[K]>", 2, {{2, 0, 2}}},
        {"c1[K];3<d1[K]>;e1[K]", 3, {{3, 1, 2}}},
        {"5<c1[K],e1[K]>", 2, {{5, 0, 2}}},
        {"6<c1[K],e1[K],g1[K]>", 3, {{6, 0, 3}}},
        {"1<c1[K]>", 1, {{0, 0, 1}}},
        // Nested marks close innermost first and are listed in the order opened.
        {"2<c1[K],3<d1[K]>,e1[K]>", 3, {{2, 0, 3}, {3, 1, 2}}},
        // An opener or a closer may stand alone as an item; a rest is closed by the next item.
        {"2<;c1[K];QR;>", 2, {{2, 0, 2}}},
        {"c1[K],2<,>", 1, {{2, 1, 1}}},
        // Never closed: the end stays 0.
        {"c1[K],2<d1[K],e1[K]", 3, {{2, 1, 0}}},
        {"2<!e2[L]>", 1, {{2, 0, 1}}},
        {"2<QR", 1, {{2, 0, 0}}},
    };
    for (const auto& c : cases) {
        Parsed p(c.text);
        ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
        EXPECT_EQ(p.cells.size(), c.cells) << c.text;
        ASSERT_EQ(p.marks.size(), c.marks.size()) << c.text;
        for (size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_EQ(p.marks[i]->GetMarkType(), c.marks[i].type) << c.text << " mark " << i;
            EXPECT_EQ(p.marks[i]->GetStartPos(), c.marks[i].start) << c.text << " mark " << i;
            EXPECT_EQ(p.marks[i]->GetEndPos(), c.marks[i].end) << c.text << " mark " << i;
            // A mark of type 0 stays in the list but does not count as in use.
            EXPECT_EQ(p.marks[i]->IsInUse(), c.marks[i].type != 0) << c.text << " mark " << i;
        }
    }
}

// The message begins where reading stopped being possible, after the parts already accepted:
// "c1[K]d1[K]" reports only d1[K], and "2<3<c1[K]" reports from the second opener. Cells read
// before the failure are taken back, as in the last case, where three good notes precede the stray
// x.
TEST(ScoreNotation, FailuresReportTheRestOfTheItemAndLeaveNothing) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"c1[K", "parse error: c1[K"},
        {"x1[K]", "parse error: x1[K]"},
        {"c1K", "parse error: c1K"},
        {"Q>", "parse error: Q>"},
        {"2<3<c1[K]", "parse error: 3<c1[K]"},
        {"(c1.e1)x[K]", "parse error: (c1.e1)x[K]"},
        {"(c1.zz)[K]", "parse error: (c1.zz)[K]"},
        {"(c1.QQ)[K]", "parse error: (c1.QQ)[K]"},
        {"c1[K]d1[K]", "parse error: d1[K]"},
        {"c1[K]>>", "parse error: >>"},
        {"c1[K]>", "parse error: >"},  // nothing open
        {"2<c1[K]>>", "parse error: >"},
        {"4<c1[K]>", "parse error: 4<c1[K]>"},
        {"c1[K];d1[K];e1[K]x", "parse error: x"},
    };
    std::vector<std::string> logged;
    eng::setLogSink([&](const std::string& line) { logged.push_back(line); });
    for (const auto& c : cases) {
        // Cleared for each case, since the check below expects exactly one logged line per
        // failure.
        logged.clear();
        Parsed p(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.error, c.message) << c.text;
        EXPECT_TRUE(p.cells.empty()) << c.text;
        EXPECT_TRUE(p.marks.empty()) << c.text;
        ASSERT_EQ(logged.size(), 1u) << c.text;
        EXPECT_NE(logged[0].find(c.message), std::string::npos) << c.text << " logged " << logged[0];
    }
    eng::setLogSink({});
}

// Output lists are appended to, and a failed call removes only what it added itself. Here d1, e1
// and the second mark go again, while the cell and mark of the first call remain.
TEST(ScoreNotation, FailureKeepsWhatTheCallerAlreadyHeld) {
    std::vector<KMusicCell*> cells;
    std::vector<KMusicMark*> marks;
    ASSERT_TRUE(KMusicBlockBuilder::parseMusicCells("2<c1[K]", cells, marks));
    EXPECT_FALSE(KMusicBlockBuilder::parseMusicCells("d1[K],2<e1[K],x", cells, marks));
    EXPECT_EQ(cells.size(), 1u);
    EXPECT_EQ(marks.size(), 1u);
    // Appending continues the cell numbering of what is already there; open marks do not
    // carry over from one text to the next.
    ASSERT_TRUE(KMusicBlockBuilder::parseMusicCells("d1[K],3<e1[K]>", cells, marks));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->GetEndPos(), 0u);
    // The cells are now c1, d1 and e1 at 0 to 2, so the new mark around e1 runs from 2 to 3.
    EXPECT_EQ(marks[1]->GetStartPos(), 2u);
    EXPECT_EQ(marks[1]->GetEndPos(), 3u);
    // The lists hold raw pointers owned by the caller, and without a Parsed object around them
    // they must be released by hand.
    KMusicBlockBuilder::releaseCells(cells);
    KMusicBlockBuilder::releaseMarks(marks);
}
