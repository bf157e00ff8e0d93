// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Column keys in a battle: a key press is a finger at the next row to tap in its column, judged
// by the same listeners, for every kind of row; the release ends that finger.
#include <gtest/gtest.h>

#include "Game/Core/view/ColumnKeyInput.h"
#include "Game/Logic/PlayerPrefs.h"
#include "BattleViewRig.h"
#include "engine/scene/KeyNames.h"

namespace {

using viewtest::BattleViewTest;
using viewtest::kSingles;
using viewtest::Song;

const char* const kDefaultKeys[4] = {"D", "F", "J", "K"};

class ColumnKeys : public BattleViewTest {
protected:
    void SetUp() override {
        BattleViewTest::SetUp();
        PlayerPrefs::reload();
    }
    void key(const char* name, bool pressed) {
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(name), pressed);
    }
    // Press (and release) a column's key, then let the command be judged.
    void pressColumn(int column, bool release = true) {
        key(kDefaultKeys[column], true);
        if (release) key(kDefaultKeys[column], false);
        frames(2);
    }
    int nextRow() const {
        for (int i = 0; i < table()->getSize(); ++i)
            if (!row(i)->getIsTouched()) return i;
        return -1;
    }
    void playSingles(int n) {
        for (int k = 0; k < n; ++k) {
            const int next = nextRow();
            ASSERT_GE(next, 0);
            ASSERT_EQ(row(next)->getType(), ROW_SINGLE);
            pressColumn(columnOf(row(next)));
            ASSERT_TRUE(row(next)->getIsTouched()) << "single " << k;
        }
    }
};

TEST_F(ColumnKeys, SingleTilesArePlayedByTheirColumnsKeyAndAWrongKeyLoses) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(1);
    playSingles(4);
    EXPECT_FALSE(field()->getIsDead());
    EXPECT_EQ(notes_.notes.size(), 3u) << "every key press after the start tile sounded its tile";
    EXPECT_EQ(field()->getPhase(), PHASE_RUNNING) << "the first key started the table";

    // The arrows play the same columns.
    const int next = nextRow();
    const char* arrows[4] = {"Left", "Down", "Up", "Right"};
    key(arrows[columnOf(row(next))], true);
    key(arrows[columnOf(row(next))], false);
    frames(2);
    EXPECT_TRUE(row(next)->getIsTouched()) << "arrow key";

    pressColumn(emptyColumnOf(row(nextRow())));
    EXPECT_TRUE(field()->getIsDead()) << "a key on an empty cell is a wrong tap";
}

TEST_F(ColumnKeys, TwoKeysInOneFrameAimAtTwoRows) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(1);
    playSingles(1);
    const int a = nextRow();
    const int b = a + 1;
    ASSERT_EQ(row(b)->getType(), ROW_SINGLE);
    const int ca = columnOf(row(a)), cb = columnOf(row(b));
    key(kDefaultKeys[ca], true);
    key(kDefaultKeys[cb], true);
    frames(3);  // the second press goes out a frame later, after the first is judged
    EXPECT_TRUE(row(a)->getIsTouched());
    EXPECT_TRUE(row(b)->getIsTouched()) << "the second key went to the row after";
    EXPECT_FALSE(field()->getIsDead());
    key(kDefaultKeys[ca], false);
    key(kDefaultKeys[cb], false);
    frames(1);
}

TEST_F(ColumnKeys, DoubleAndHeavyRowsNeedBothKeys) {
    for (RowType kind : {ROW_DOUBLE, ROW_DOUBLE_LONG}) {
        SCOPED_TRACE(kind);
        field()->reset();
        q()->reset();
        start(Song().add("5<c1[L],e1[L]>;" + std::string(kSingles), "", 120, 0.5f));
        int d = -1;
        for (int i = 0; i < table()->getSize() && d < 0; ++i)
            if (row(i)->getType() == ROW_DOUBLE) d = i;
        ASSERT_GE(d, 0);
        // Scores never mark a heavy row; it is judged like a double one.
        if (kind == ROW_DOUBLE_LONG) row(d)->setType(ROW_DOUBLE_LONG);
        showScene();
        frames(1);
        playSingles(1);
        ASSERT_EQ(nextRow(), d);
        const unsigned lattice = row(d)->getLattice();
        std::vector<int> cols;
        for (int c = 0; c < 4; ++c)
            if (lattice & (1u << c)) cols.push_back(c);
        ASSERT_EQ(cols.size(), 2u);
        eng::RefPtr<RowNode> pair(row(d));  // indices move as rows leave the table
        pressColumn(cols[0]);
        EXPECT_FALSE(pair->getIsTouched()) << "one key is half the row";
        pressColumn(cols[1]);
        EXPECT_TRUE(pair->getIsTouched()) << "both keys";
        EXPECT_FALSE(field()->getIsDead());
        main_->removeFromParent();
        frames(1);
    }
}

TEST_F(ColumnKeys, BigTileTakesAKeyPressPerNote) {
    start(Song().add("3<g1[L],a1[L],b1[L]>;" + std::string(kSingles), "", 120, 0.5f));
    showScene();
    frames(1);
    playSingles(1);
    const int big = nextRow();
    ASSERT_EQ(row(big)->getType(), ROW_BIG);
    const int column = columnOf(row(big));
    eng::RefPtr<RowNode> tile(row(big));  // indices move as rows leave the table
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(tile->getIsTouched()) << "press " << k;
        pressColumn(column);
    }
    EXPECT_TRUE(tile->getIsTouched());
    EXPECT_FALSE(field()->getIsDead());
}

TEST_F(ColumnKeys, LongTileIsHeldWhileTheKeyIsDown) {
    start(Song().add("c1[KL];" + std::string(kSingles), "", 120, 0.5f, 0, 0, 1000));
    showScene();
    frames(1);
    playSingles(1);
    const int lng = nextRow();
    ASSERT_EQ(row(lng)->getType(), ROW_LONG);
    const int column = columnOf(row(lng));
    // Rows below it leave the table while it is held: keep the row itself, not its index.
    eng::RefPtr<RowNode> held(row(lng));
    pressColumn(column, false);
    ASSERT_TRUE(held->getIsTouched()) << "pressed near its lower end";
    frames(20);
    EXPECT_FALSE(field()->getIsDead());
    EXPECT_LT(held->getTouchFinDis(), 0.f) << "still held while the key is down";
    const int before = settlement_.GetScore();
    key(kDefaultKeys[column], false);
    frames(2);
    EXPECT_FALSE(field()->getIsDead()) << "letting go of a long tile is no fault";
    EXPECT_GT(held->getTouchFinDis(), 0.f) << "the key's release ended the hold";
    EXPECT_GT(settlement_.GetScore(), before) << "and booked the held part";
    // The next row is played by key as usual.
    playSingles(1);
}

TEST_F(ColumnKeys, KeysThatPlayNoColumnDoNothing) {
    start(Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(1);
    for (const char* k : {"Q", "Return", "P"}) {
        key(k, true);
        key(k, false);
    }
    frames(2);
    EXPECT_EQ(nextRow(), 1) << "nothing was played";
    EXPECT_FALSE(field()->getIsDead());
}

}  // namespace
