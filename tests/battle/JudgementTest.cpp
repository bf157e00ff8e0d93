// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The touch pipeline and the judgement of every tile kind.
#include "BattleRig.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicCell.h"

#include <algorithm>

using namespace battletest;

namespace {

const char* kSingles = "c1[L];d1[L];e1[L];f1[L];g1[L];a1[L];b1[L];c2[L];d2[L];e2[L]";

class Judgement : public BattleTest {
protected:
    // Starts at 0; the song's first row (row 2) reaches the line at 0.5 s at 4 rows a second.
    void startWith(const std::string& first, const std::string& accompany = "", int longTicks = -1) {
        start(Song().add(first + ";" + kSingles, accompany, 120, 0.5f, 0, 0, longTicks));
        begin(0.0f);
        advance(0.5f);
    }
    int score() const { return settlement_.GetScore(); }
};

}  // namespace

TEST_F(Judgement, FirstTapStartsScrollingAtTheLevelTempo) {
    start(Song().add(kSingles, "", 120, 0.5f).add(kSingles, "", 90, 0.5f));
    press(0.0f, row(2), emptyOf(row(2)));   // wrong before the start: ignored
    press(0.0f, row(1), emptyOf(row(1)));
    EXPECT_FALSE(field()->getIsDead());
    EXPECT_EQ(field()->getPhase(), PHASE_PREPARED);

    begin(2.0f);
    EXPECT_EQ(field()->getPhase(), PHASE_RUNNING);
    EXPECT_TRUE(table()->getIsMoving());
    EXPECT_EQ(table()->getLastUpdateTime(), 2.0f);
    EXPECT_EQ(q()->getDropCmd(CMD_AUTO_MOVE)->getExeTime(), 2.25f);
    EXPECT_EQ(hud_.started, 1);   // the HUD learnt that play started
    EXPECT_EQ(field()->getBaseBpm(), 120);
    EXPECT_TRUE(row(1)->getIsTouched());
    EXPECT_EQ(score(), 0);        // the first playable row earns nothing
    EXPECT_TRUE(notes_.notes.empty());
    EXPECT_TRUE(field()->getTouchList().empty());
}

TEST_F(Judgement, SingleTileScoresAndPlaysItsBlock) {
    startWith("c1[L]");
    press(0.5f, row(0), tileOf(row(0)));
    EXPECT_TRUE(row(0)->getIsTouched());
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"c1"}));
    EXPECT_EQ(row(0)->getTasks().size(), 1u);
    EXPECT_EQ(field()->getTouchList(), (std::vector<float>{0.5f}));
}

TEST_F(Judgement, TapsAboveAnUnplayedRowAreIgnoredButEmptyCellsAreFatal) {
    startWith("c1[L]");
    RowNode* above = row(1);
    press(0.5f, above, tileOf(above));
    EXPECT_FALSE(above->getIsTouched());
    EXPECT_FALSE(field()->getIsDead());
    press(0.5f, above, emptyOf(above));
    EXPECT_TRUE(field()->getIsDead());
    EXPECT_EQ(field()->getDeadRow(), above);
    EXPECT_EQ(field()->getDeadLattice(), emptyOf(above));
    EXPECT_EQ(settlement_.GetPositionCode(), 101002);   // block 2 of section 1, first pass
    EXPECT_EQ(settlement_.GetLastKind(), ROW_SINGLE);
}

TEST_F(Judgement, CommandsForARowThatLeftDoNothing) {
    startWith("c1[L]");
    eng::RefPtr<RowNode> played(row(0));
    press(0.5f, played.get(), tileOf(played.get()));
    advance(0.75f);   // it has scrolled away
    ASSERT_NE(row(0), played.get());
    press(0.76f, played.get(), emptyOf(played.get()));
    EXPECT_FALSE(field()->getIsDead());
}

TEST_F(Judgement, BigTileSlowsTheTableAndScoresEveryTap) {
    startWith("3<g1[L],a1[L],b1[L],c2[L]>");
    RowNode* big = row(0);
    ASSERT_EQ(big->getType(), ROW_BIG);
    // The song scrolls at 4 rows a second; the table crawls while the big tile is played, the
    // slower the more taps remain, and takes its speed back with the last tap.
    const float speeds[] = {0.53333336f, 0.8f, 1.6f, 4.0f};
    float t = 0.5f;
    for (float expected : speeds) {
        press(t, big, 2);
        EXPECT_FLOAT_EQ(field()->getSpeed(), expected);
        t += 0.05f;
    }
    EXPECT_TRUE(big->getIsTouched());
    EXPECT_EQ(score(), 4);
    EXPECT_EQ(settlement_.GetLastPoints(), 1);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"g1", "a1", "b1", "c2"}));
}

TEST_F(Judgement, DoubleTileWithinTheWindowPlaysTheChord) {
    startWith("5<c1[L],e1[L]>");
    RowNode* d = row(0);
    ASSERT_EQ(d->getType(), ROW_DOUBLE);
    const int first = tileOf(d), second = static_cast<int>(d->getLattice()) - first;
    press(0.5f, d, first);
    press(0.5f, d, first);   // the same half again: nothing
    EXPECT_FALSE(d->getIsTouched());
    press(0.65f, d, second);
    EXPECT_TRUE(d->getIsTouched());
    EXPECT_EQ(score(), 4);
    advance(0.7f);   // the half-time check finds the row whole: no lone note
    advance(1.0f);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"c1", "e1"}));
}

TEST_F(Judgement, DoubleTileBeyondTheWindowPlaysTheHalvesApart) {
    startWith("5<c1[L],e1[L]>");
    RowNode* d = row(0);
    const int first = tileOf(d), second = static_cast<int>(d->getLattice()) - first;
    press(0.5f, d, first);
    advance(0.7f);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"c1"}));   // the first note alone at 0.2 s
    press(0.8f, d, second);
    advance(0.8f);
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"c1", "e1"}));
    EXPECT_EQ(score(), 4);
}

TEST_F(Judgement, LongTileHeldLongEnoughEarnsItsHeightPlusOne) {
    struct Case {
        float held;
        int points;
    };
    for (const Case& c : {Case{3.2f, 4}, Case{1.6f, 2}}) {
        startWith("c1[KL]", "", 1000);   // a plain 3-row block
        RowNode* l = row(0);
        ASSERT_EQ(l->getType(), ROW_LONG);
        ASSERT_NE(q()->getLongDropCmd(), nullptr);
        press(0.5f, l, tileOf(l), 0.0f);
        EXPECT_EQ(q()->getLongDropCmd(), nullptr);   // pressed in time: no deadline
        // The hold counts from half a row below the finger.
        release(0.5f + (c.held - 0.5f) / 4, l);
        EXPECT_EQ(score(), c.points) << c.held;
        EXPECT_EQ(settlement_.GetLastPoints(), c.points);
        release(1.0f, l);   // a second release changes nothing
        EXPECT_EQ(score(), c.points);
    }
}

TEST_F(Judgement, UnpressedLongTileFailsOneAndAHalfRowsPastTheLine) {
    startWith("c1[KL]", "", 1000);
    RowNode* l = row(0);
    EXPECT_FLOAT_EQ(q()->getLongDropCmd()->getExeTime(), 0.5f + 1.5f / 4);
    advance(0.87f);
    EXPECT_FALSE(field()->getIsDead());
    advance(0.875f);
    EXPECT_TRUE(field()->getIsDead());
    EXPECT_EQ(field()->getDeadRow(), l);
    EXPECT_EQ(settlement_.GetLastKind(), ROW_LONG);
}

TEST_F(Judgement, AccompanimentMarksAreGainedUntilAnEarlyRelease) {
    startWith("g1[J]", "c[L],e[L],f[L],a[L]");   // 4 rows, marks every row from the lower edge
    RowNode* l = row(0);
    ASSERT_EQ(l->getType(), ROW_ACCOMPANY);
    press(0.5f, l, tileOf(l), 0.0f);
    for (float t = 0.5f; t < 0.875f; t += 1.0f / 60) advance(t);
    release(0.875f, l);   // held 2 rows counting the half-row allowance
    for (float t = 0.875f; t < 1.5f; t += 1.0f / 60) advance(t);
    std::vector<int> states;
    for (BounusRowNode* b : l->getBounus()) states.push_back(b->getGain());
    EXPECT_EQ(states, (std::vector<int>{BONUS_GAINED, BONUS_GAINED, BONUS_NONE, BONUS_NONE}));
    EXPECT_EQ(notes_.notes, (std::vector<std::string>{"g1", "c", "e"}));
    EXPECT_EQ(score(), 2);
}

TEST_F(Judgement, InningsAndSectionChangeCountOncePerSection) {
    // Ten blocks, then a section that opens with a double tile.
    start(Song().add(kSingles, "", 120, 0.5f)
              .add("5<c1[L],e1[L]>;" + std::string(kSingles), "", 100, 0.25f));
    begin(0.0f);
    float t = 0.5f;
    for (int i = 0; i < 10; ++i, t += 0.25f) {
        advance(t);
        tapNext(t);
    }
    EXPECT_EQ(settlement_.GetInnings(), 1);   // counted on the section's last tile
    EXPECT_EQ(field()->getBuilderIndex(), 0);
    advance(t);
    RowNode* d = row(0);
    ASSERT_EQ(d->getType(), ROW_DOUBLE);
    const int first = tileOf(d);
    press(t, d, first);
    EXPECT_EQ(field()->getBuilderIndex(), 1);
    EXPECT_EQ(field()->getBaseBeats(), 0.25f);
    EXPECT_EQ(field()->getPlayer()->GetBpm(), 100);
    press(t + 0.05f, d, static_cast<int>(d->getLattice()) - first);
    EXPECT_EQ(field()->getBuilderIndex(), 1);   // not again on the second half
    EXPECT_EQ(settlement_.GetInnings(), 1);
    EXPECT_EQ(field()->getBaseBpm(), 100);
    EXPECT_FLOAT_EQ(field()->getOriginalSpeed(), 100.0f / 60 / 0.25f);
}

namespace {

std::vector<float> gainsOf(const KMusicBlock* block) {
    std::vector<float> out;
    for (const KMusicCell* cell : block->GetCells()) out.push_back(cell->getGain());
    return out;
}

}  // namespace

// The generator's heavy double tile (the notation has no mark for it; a double row turned
// into one here): the chord sounds at 1.5, a first half left alone at 0.5, and the booked
// cell says whether the halves came together.
TEST_F(Judgement, HeavyDoubleTileGainsAndCellValues) {
    const struct {
        float gap;
        int together;   // the cell's first value
        std::vector<std::string> notes;
    } cases[] = {{0.1f, 1, {"c1", "e1"}}, {0.3f, 0, {"c1", "e1", "c1", "e1"}}};
    for (const auto& c : cases) {
        startWith("5<c1[L],e1[L]>");
        notes_.notes.clear();
        RowNode* d = row(0);
        ASSERT_EQ(d->getType(), ROW_DOUBLE);
        d->setType(ROW_DOUBLE_LONG);
        const KMusicBlock* block = field()->getBuilder()->GetBlocks()[static_cast<size_t>(d->getMusicIndex())];
        const int first = tileOf(d), second = static_cast<int>(d->getLattice()) - first;
        const int before = score();
        press(0.5f, d, first);
        advance(0.5f + std::min(c.gap, 0.25f) - 0.001f);
        if (c.gap > 0.2f) {
            EXPECT_EQ(gainsOf(block), (std::vector<float>{0.5f, 0.5f})) << "the lone half, softly";
        }
        press(0.5f + c.gap, d, second);
        EXPECT_EQ(gainsOf(block), (std::vector<float>{1.5f, 1.5f})) << "gap " << c.gap;
        const CBlockCell cell = settlement_.GetLastCell();
        EXPECT_EQ(cell.kind, ROW_DOUBLE_LONG);
        EXPECT_EQ(cell.a, c.together) << "gap " << c.gap;
        EXPECT_EQ(cell.b, 2);
        EXPECT_EQ(score() - before, 2);
        // Long enough for the chord's second note, a quarter of a second into the block.
        for (float t = 0.5f + c.gap; t < 0.5f + c.gap + 0.27f; t += 1.0f / 60) advance(t);
        EXPECT_EQ(notes_.notes, c.notes) << "gap " << c.gap;
        field()->reset();
        q()->reset();
    }
}

// A wrong tap books a failure cell "wrong" whose kind each observer chooses: its own kind,
// except that both long kinds book ROW_LONG.
TEST_F(Judgement, AWrongTapBooksTheKindItsObserverChooses) {
    const struct {
        const char* first;
        int longTicks;
        RowType forced;   // ROW_BLANK: as generated
        RowType rowKind, booked;
    } cases[] = {
        {"c1[L]", -1, ROW_BLANK, ROW_SINGLE, ROW_SINGLE},
        {"3<c1[L],d1[L]>", -1, ROW_BLANK, ROW_BIG, ROW_BIG},
        {"5<c1[L],e1[L]>", -1, ROW_BLANK, ROW_DOUBLE, ROW_DOUBLE},
        {"5<c1[L],e1[L]>", -1, ROW_DOUBLE_LONG, ROW_DOUBLE_LONG, ROW_DOUBLE_LONG},
        {"c1[KL]", 1000, ROW_BLANK, ROW_LONG, ROW_LONG},
        {"g1[J]", -1, ROW_BLANK, ROW_ACCOMPANY, ROW_LONG},
    };
    for (const auto& c : cases) {
        startWith(c.first, c.rowKind == ROW_ACCOMPANY ? "c[L],e[L],f[L],a[L]" : "", c.longTicks);
        RowNode* r = row(0);
        if (c.forced != ROW_BLANK) r->setType(c.forced);
        ASSERT_EQ(r->getType(), c.rowKind) << c.first;
        const int wrong = emptyOf(r);
        press(0.5f, r, wrong);
        EXPECT_TRUE(field()->getIsDead()) << c.first;
        EXPECT_EQ(field()->getDeadLattice(), wrong) << c.first;
        const CBlockCell& cell = settlement_.GetLastCell();
        EXPECT_TRUE(cell.fail) << c.first;
        EXPECT_EQ(cell.text, "wrong") << c.first;
        EXPECT_EQ(cell.kind, c.booked) << "row kind " << c.rowKind;
        field()->reset();
        q()->reset();
    }
}

// An unpressed long tile ends the run with a "miss" cell of the row's own kind, values 0 and 0
// and no position code.
TEST_F(Judgement, AnUnpressedLongTileBooksAMissOfItsOwnKind) {
    const struct {
        const char* first;
        const char* accompany;
        int longTicks;
        RowType kind;
    } cases[] = {{"c1[KL]", "", 1000, ROW_LONG}, {"g1[J]", "c[L],e[L],f[L],a[L]", -1, ROW_ACCOMPANY}};
    for (const auto& c : cases) {
        startWith(c.first, c.accompany, c.longTicks);
        ASSERT_EQ(row(0)->getType(), c.kind);
        advance(q()->getLongDropCmd()->getExeTime());
        ASSERT_TRUE(field()->getIsDead()) << c.first;
        const CBlockCell& cell = settlement_.GetLastCell();
        EXPECT_TRUE(cell.fail);
        EXPECT_EQ(cell.text, "miss");
        EXPECT_EQ(cell.kind, c.kind);
        EXPECT_EQ(cell.a, 0);
        EXPECT_EQ(cell.b, 0);
        EXPECT_EQ(cell.positionCode, 0);
        field()->reset();
        q()->reset();
    }
}
