// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The initial table, the lattice rules, row shapes and heights, and the tempo of later passes.
#include "BattleRig.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/music/KMusicMark.h"

using namespace battletest;

namespace {

using RowGeneration = BattleTest;

// The row the generator makes for block `index` of the first section after `prev`.
RowNode* generate(int index, unsigned prev) {
    TableNode::setPrevLattice(prev);
    BattleField::getInstance()->setCurIndex(index);
    auto* t = static_cast<TableNode*>(BattleField::getInstance()->getNode("tableNode"));
    t->add_randomRow();
    return t->getLastChild();
}

}  // namespace

TEST_F(RowGeneration, InitialTable) {
    TableNode::setPrevLattice(8);
    start(Song().add("c1[L];d1[L];e1[L];f1[L];g1[L];a1[L];b1[L];c2[L];d2[L]", "", 120, 0.5f));
    ASSERT_EQ(table()->getSize(), 10);
    EXPECT_EQ(row(0)->getType(), ROW_BLANK);
    EXPECT_EQ(row(0)->getLattice(), 15u);
    EXPECT_TRUE(row(0)->getIsTouched());
    EXPECT_EQ(row(1)->getType(), ROW_SINGLE);
    EXPECT_EQ(row(1)->getMusicIndex(), -1);
    EXPECT_FALSE(row(1)->getIsTouched());
    EXPECT_NE(row(2)->getLattice(), 8u);   // the first playable row left the generator's memory alone
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(row(i)->getMusicIndex(), i - 2);
        EXPECT_NE(row(i)->getLattice(), row(i - 1)->getLattice()) << i;
    }
    EXPECT_EQ(field()->getCurIndex(), 8);
}

TEST_F(RowGeneration, FirstPlayableRowStaysOffTheRightmostColumn) {
    for (unsigned seed = 1; seed < 40; ++seed) {
        eng::seedRandom(seed);
        start(Song().add("c1[L];d1[L]", "", 120, 0.5f));
        EXPECT_TRUE(row(1)->getLattice() == 1 || row(1)->getLattice() == 2 || row(1)->getLattice() == 4);
    }
}

TEST_F(RowGeneration, LatticeRulesAfterSingleDoubleAndBigRows) {
    // Blocks: a single, a double, a big tile.
    start(Song().add("c1[L];5<c1[L],e1[L]>;3<c1[L],d1[L],e1[L]>", "", 120, 0.5f));
    for (unsigned seed = 1; seed < 60; ++seed) {
        eng::seedRandom(seed);
        for (unsigned prev : {1u, 2u, 4u, 8u}) {
            const unsigned l = generate(0, prev)->getLattice();
            EXPECT_NE(l, prev);
            EXPECT_TRUE(l == 1 || l == 2 || l == 4 || l == 8) << l;
        }
        const unsigned after5 = generate(0, 5)->getLattice();
        EXPECT_TRUE(after5 == 2 || after5 == 8) << after5;
        const unsigned after10 = generate(0, 10)->getLattice();
        EXPECT_TRUE(after10 == 1 || after10 == 4) << after10;
    }
    struct Case {
        unsigned prev, lattice;
    };
    for (const Case& c : {Case{1, 10}, Case{4, 10}, Case{2, 5}, Case{8, 5}}) {
        RowNode* r = generate(1, c.prev);
        EXPECT_EQ(r->getType(), ROW_DOUBLE);
        EXPECT_EQ(r->getLattice(), c.lattice) << c.prev;
        EXPECT_EQ(TableNode::getPrevLattice(), c.lattice);
    }
    RowNode* big = generate(2, 8);
    EXPECT_EQ(big->getType(), ROW_BIG);
    EXPECT_EQ(big->getLattice(), 6u);
    EXPECT_EQ(big->getHeight(), 2.0f);
    EXPECT_EQ(big->getTouchTimes(), 3);
    EXPECT_NE(TableNode::getPrevLattice(), 6u);   // the big tile remembers the single it replaced
}

TEST_F(RowGeneration, HeightsAroundTheLongTileThreshold) {
    // Plain blocks only (no long-cell marks), so the height alone decides.
    start(Song().add("c1[L];c1[LP];c1[LO];c1[KN];QR;U", "", 120, 0.5f, 0, 0, 1000));
    struct Case {
        int block;
        float height;
        RowType type;
    };
    for (const Case& c : {Case{0, 1.0f, ROW_SINGLE}, Case{1, 1.0625f, ROW_SINGLE}, Case{2, 1.125f, ROW_LONG},
                          Case{3, 2.25f, ROW_LONG}, Case{4, 24.0f, ROW_BLANK}, Case{5, 1.0f, ROW_BLANK}}) {
        RowNode* r = generate(c.block, 1);
        EXPECT_EQ(r->getHeight(), c.height) << c.block;
        EXPECT_EQ(r->getType(), c.type) << c.block;
    }
    RowNode* rest = generate(5, 1);
    EXPECT_TRUE(rest->getIsTouched());
    EXPECT_EQ(rest->getLattice(), 15u);
}

TEST_F(RowGeneration, AccompanimentMarksSitAtTheirDelays) {
    start(Song().add("g1[J];c1[K]", "c[L],e[K],f[L];QR", 120, 0.5f));
    RowNode* r = generate(0, 1);
    ASSERT_EQ(r->getType(), ROW_ACCOMPANY);
    EXPECT_EQ(r->getHeight(), 4.0f);
    std::vector<float> heights;
    for (BounusRowNode* b : r->getBounus()) heights.push_back(b->getHeight());
    EXPECT_EQ(heights, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    // Without accompaniment the block's own cells make the marks.
    RowNode* plain = generate(1, 1);
    ASSERT_EQ(plain->getType(), ROW_ACCOMPANY);
    EXPECT_EQ(plain->getBounus().size(), 1u);
}

TEST(GetNewBPM, FirstPassKeepsTheSectionTempoLaterPassesSpeedUp) {
    struct Case {
        int bpm;
        float beats, newBeats;
        int count, index, sectionBpm, expected;
    };
    for (const Case& c : {
             Case{180, 0.5f, 0.5f, 2, 1, 99, 99},    // first pass: the section's own tempo
             Case{180, 0.5f, 0.5f, 2, 2, 99, 187},   // factor floored at 1.04
             Case{60, 0.5f, 0.25f, 2, 3, 99, 38},    // 120 tiles a minute: factor 1.28
             Case{120, 0.5f, 0.5f, 2, 5, 99, 139},   // third pass: reference 100
             Case{120, 0.5f, 0.5f, 2, 6, 99, 142},   // fourth pass: reference 130
         }) {
        EXPECT_EQ(getNewBPM(c.bpm, c.beats, c.newBeats, c.count, c.index, c.sectionBpm), c.expected)
            << c.bpm << " " << c.index;
    }
}
