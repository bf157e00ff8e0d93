// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Attaching accompaniment to tapped cells, cutting cells into blocks, and handing blocks to
// the note player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "MusicTestUtil.h"

using musictest::notesOf;

namespace {

// Follows notes from text to player. KMusicBlockBuilder parses a touch part and an accompaniment
// part, attaches each accompaniment cell to the touch cell during which it starts, and then groups
// the touch cells into blocks by marks and by length. A block hands its cells to KMusicPlayer with
// start times set. The tests compare cells by pointer, because builder, blocks and player share
// the same cell objects. Times are in ticks: [M] is 8, [L] 16, [K] 32 and [J] 64.
std::vector<std::string> notesOfAll(const std::vector<KMusicCell*>& cells) {
    std::vector<std::string> out;
    for (const KMusicCell* c : cells) {
        auto n = notesOf(*c);
        // Only the first note of a chord is kept, which is enough to identify a cell in these
        // tests.
        out.push_back(n.empty() ? "rest" : n[0]);
    }
    return out;
}

std::vector<int> delayTimes(const std::vector<KMusicCell*>& cells) {
    std::vector<int> out;
    for (const KMusicCell* c : cells) out.push_back(c->GetDelayTime());
    return out;
}

// Parses and builds in one go and keeps the builder with the result. The pointers in out are the
// same ones builder.GetBlocks() returns.
struct Built {
    KMusicBlockBuilder builder;
    std::vector<KMusicBlock*> out;
    bool ok = false;

    // Building runs even when parsing failed, so a test should check ok before it relies on the
    // blocks. A cell longer than threshold ticks can become a held tile.
    Built(const std::string& touch, const std::string& accompany, int threshold = 32) {
        ok = builder.ParseMusicBlocks(touch, accompany);
        builder.BuildBlockList(out, threshold);
    }
    // The index starts at 0 while block IDs start at 1, and at() throws for an index past the end.
    KMusicBlock* block(size_t i) const { return builder.GetBlocks().at(i); }
    size_t count() const { return builder.GetBlocks().size(); }
};

}  // namespace

TEST(MusicAttachment, ReferenceSectionAttachesAt0And16ThenSkipsACoveredCell) {
    KMusicBlockBuilder b;
    ASSERT_TRUE(b.ParseMusicBlocks(musictest::kTouch, musictest::kAccompany));
    const auto& touch = b.GetTouchCells();
    ASSERT_EQ(touch.size(), 32u);
    ASSERT_EQ(b.GetAccompanyCells().size(), 30u);

    EXPECT_EQ(notesOfAll(touch[0]->GetSccompanys()), (std::vector<std::string>{"c1", "g1"}));
    EXPECT_EQ(delayTimes(touch[0]->GetSccompanys()), (std::vector<int>{0, 16}));
    EXPECT_EQ(touch[0]->GetSccompanys()[1]->GetDelayFromParent(), 16);
    // An accompaniment cell that is still sounding does not count here; only one that starts
    // within the touch cell is attached to it.
    EXPECT_TRUE(touch[1]->GetSccompanys().empty());
    ASSERT_EQ(touch[2]->GetSccompanys().size(), 1u);
    EXPECT_EQ(touch[2]->GetSccompanys()[0]->GetTime(), 64);
    EXPECT_EQ(touch[2]->GetSccompanys()[0]->GetDelayTime(), 0);

    // Every accompaniment cell lands exactly once, inside the touch cell it starts in.
    size_t attached = 0;
    // The offset of each attached cell must lie from 0 up to, but not including, the length of its
    // touch cell. Together with the total of 30 this shows that none was dropped.
    for (const KMusicCell* t : touch) {
        for (const KMusicCell* a : t->GetSccompanys()) {
            EXPECT_GE(a->GetDelayTime(), 0);
            EXPECT_LT(a->GetDelayTime(), t->GetTime());
            EXPECT_EQ(a->GetDelayFromParent(), a->GetDelayTime());
            ++attached;
        }
    }
    EXPECT_EQ(attached, 30u);
}

TEST(MusicAttachment, AccompanimentStartingAfterTheTouchPartStaysUnattached) {
    KMusicBlockBuilder b;
    // The touch part covers ticks 0 to 64: c1 takes the first 32, the empty cell takes none and d1
    // takes the rest. e1 lasts all 64 ticks, so g1 starts exactly at the end and finds no cell.
    ASSERT_TRUE(b.ParseMusicBlocks("c1[K],[],d1[K]", "e1[J],g1[K]"));
    const auto& touch = b.GetTouchCells();
    ASSERT_EQ(touch.size(), 3u);
    EXPECT_EQ(touch[0]->GetSccompanys().size(), 1u);  // e1 runs over d1 but belongs to c1
    EXPECT_TRUE(touch[1]->GetSccompanys().empty());   // a zero-length cell takes nothing
    EXPECT_TRUE(touch[2]->GetSccompanys().empty());   // g1 starts at 64, after the part ends
}

// Parsing is all or nothing: an error in either text keeps the cells of the last successful parse,
// even when the other text is valid.
TEST(MusicAttachment, FailedTextLeavesTheBuilderAsItWas) {
    KMusicBlockBuilder b;
    ASSERT_TRUE(b.ParseMusicBlocks("c1[K]", "e1[K]"));
    EXPECT_FALSE(b.ParseMusicBlocks("d1[K]", "x1[K]"));
    EXPECT_FALSE(b.ParseMusicBlocks("d1[K", "e1[K]"));
    ASSERT_EQ(b.GetTouchCells().size(), 1u);
    EXPECT_EQ(notesOf(*b.GetTouchCells()[0]), std::vector<std::string>{"c1"});

    KMusicBlockBuilder fresh;
    EXPECT_FALSE(fresh.ParseMusicBlocks("c1[K]", "e1["));
    std::vector<KMusicBlock*> out;
    // The result is 1 although there is nothing to build, so callers must look at the list and not
    // at the return value to learn whether blocks exist.
    EXPECT_EQ(fresh.BuildBlockList(out, 32), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(fresh.GetTouchCells().empty());
}

// With a threshold of 32 every touch cell forms its own block. The 64-tick cells get an
// accompaniment mark, and their attached cells move from the cell to the block.
TEST(MusicBlocks, ReferenceSectionGives32BlocksWithHeldTilesForTheLongCells) {
    Built s(musictest::kTouch, musictest::kAccompany, 32);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.count(), 32u);
    EXPECT_EQ(s.out, s.builder.GetBlocks());
    const auto& touch = s.builder.GetTouchCells();
    for (size_t i = 0; i < 32; ++i) {
        KMusicBlock* blk = s.block(i);
        ASSERT_EQ(blk->GetCellCount(), 1) << i;
        EXPECT_EQ(blk->GetCells()[0], touch[i]) << i;
        EXPECT_EQ(touch[i]->GetBlockID(), static_cast<int>(i) + 1) << i;
        const bool longCell = touch[i]->GetTime() == 64;
        if (longCell) {
            ASSERT_NE(blk->GetMark(), nullptr) << i;
            EXPECT_EQ(blk->GetMark()->GetMarkType(), KMusicMark::CELL_MARK_ACCOMPANY) << i;
            EXPECT_TRUE(touch[i]->GetSccompanys().empty()) << i;
        } else {
            EXPECT_EQ(blk->GetMark(), nullptr) << i;
            EXPECT_EQ(blk->GetAccompanyCount(), 0) << i;
        }
    }
    // The first "g2[J]" is block 11; its accompaniment moved in with its offsets kept.
    KMusicBlock* held = s.block(10);
    EXPECT_EQ(notesOfAll(held->GetCells()), std::vector<std::string>{"g2"});
    EXPECT_EQ(notesOfAll(held->GetAccompanyCells()), (std::vector<std::string>{"c1", "e1"}));
    EXPECT_EQ(delayTimes(held->GetAccompanyCells()), (std::vector<int>{0, 16}));
    // Moving a cell into the block clears its delay from the parent but keeps its delay time,
    // which still tells where in the hold it belongs.
    for (const KMusicCell* a : held->GetAccompanyCells()) EXPECT_EQ(a->GetDelayFromParent(), 0);
    // Block 1 keeps its accompaniment on its cell.
    EXPECT_EQ(s.block(0)->GetCells()[0]->GetSccompanys().size(), 2u);
}

// A cell is held only if it is strictly longer than the threshold and something sounds, either the
// cell itself or its accompaniment. With c1[K] that means 32 is not held at threshold 32, while 33
// is.
TEST(MusicBlocks, LongCellThreshold) {
    struct Case {
        const char* touch;
        const char* accompany;
        int threshold;
        bool held;
    } cases[] = {
        {"c1[K]", "", 32, false},  // exactly the threshold
        {"c1[KP]", "", 32, true},  // one tick over
        {"c1[J]", "", 64, false},   {"c1[J]", "", 63, true},
        {"R", "", 32, false},        // a silent rest is never held
        {"R", "T,U", 32, false},     // ... even with only rests attached
        {"R", "T,e1[K]", 32, true},  // a sounding accompaniment makes it a held tile
        {"c1[J]", "T,U", 32, true},
    };
    for (const auto& c : cases) {
        Built s(c.touch, c.accompany, c.threshold);
        ASSERT_TRUE(s.ok) << c.touch;
        ASSERT_EQ(s.count(), 1u) << c.touch;
        KMusicBlock* blk = s.block(0);
        EXPECT_EQ(blk->GetMark() != nullptr, c.held)
            << c.touch << " / " << c.accompany << " @" << c.threshold;
        if (c.held) {
            EXPECT_EQ(blk->GetMark()->GetMarkType(), KMusicMark::CELL_MARK_ACCOMPANY) << c.touch;
            // When the tile is held, all attached cells move into the block, rests included.
            EXPECT_EQ(blk->GetAccompanyCount(), static_cast<int>(s.builder.GetAccompanyCells().size()))
                << c.touch;
        }
    }
}

TEST(MusicBlocks, StopMarkOnlyWhenNothingSounds) {
    // The high threshold keeps long cells from turning into held tiles, so only the sounding notes
    // decide the result.
    Built s("R,T,c1[K],R", "R,e1[K]", 1000);
    ASSERT_EQ(s.count(), 4u);
    EXPECT_TRUE(s.block(0)->CheckStopMark());   // rests attached only
    EXPECT_FALSE(s.block(1)->CheckStopMark());  // e1 sounds during it
    EXPECT_FALSE(s.block(2)->CheckStopMark());
    EXPECT_TRUE(s.block(3)->CheckStopMark());
    // A block without cells is not a stop either.
    EXPECT_FALSE(KMusicBlock().CheckStopMark());
}

// Each row lists the expected number of cells and the mark type per block. For
// "c1[K],3<d1[K],e1[K]>,f1[K]" that is a plain block of one, a type 3 block of two and another
// plain block of one.
TEST(MusicBlocks, MarksShapeBlocks) {
    struct Case {
        const char* touch;
        std::vector<int> cellsPerBlock;
        std::vector<int> markTypes;  // -1: plain block
    } cases[] = {
        {"2<c1[K],d1[L],e1[L]>", {3}, {2}},
        {"c1[K],3<d1[K],e1[K]>,f1[K]", {1, 2, 1}, {-1, 3, -1}},
        {"5<c1[K],d1[K]>,6<e1[K],f1[K]>", {2, 2}, {5, 6}},
        // Inner marks are passed over: the outer one took their cells.
        {"2<c1[K],3<d1[K]>,e1[K]>", {3}, {2}},
        {"2<c1[K],3<d1[K],e1[K]>,>,f1[K]", {3, 1}, {2, -1}},
        // Unused, empty and unclosed marks form no block and do not stop the building.
        {"1<c1[K],d1[K]>", {1, 1}, {-1, -1}},
        {"c1[K],2<,>,d1[K]", {1, 1}, {-1, -1}},
        {"c1[K],2<d1[K],e1[K]", {1, 1, 1}, {-1, -1, -1}},
        {"2<c1[K],3<d1[K],e1[K]>,f1[K]", {1, 2, 1}, {-1, 3, -1}},
        // A long cell inside a group mark stays in the group.
        {"2<c1[I],d1[K]>,e1[I]", {2, 1}, {2, 6}},
    };
    for (const auto& c : cases) {
        Built s(c.touch, "", 32);
        ASSERT_TRUE(s.ok) << c.touch;
        ASSERT_EQ(s.count(), c.cellsPerBlock.size()) << c.touch;
        // Runs on across the blocks of one case, so the cells must appear in touch order with none
        // skipped or repeated, and must all be used up at the end.
        int next = 0;
        for (size_t i = 0; i < s.count(); ++i) {
            KMusicBlock* blk = s.block(i);
            EXPECT_EQ(blk->GetCellCount(), c.cellsPerBlock[i]) << c.touch << " block " << i;
            EXPECT_EQ(blk->GetMark() ? blk->GetMark()->GetMarkType() : -1, c.markTypes[i])
                << c.touch << " block " << i;
            for (KMusicCell* cell : blk->GetCells()) {
                EXPECT_EQ(cell, s.builder.GetTouchCells()[static_cast<size_t>(next++)]) << c.touch;
                EXPECT_EQ(cell->GetBlockID(), static_cast<int>(i) + 1) << c.touch;
            }
        }
        EXPECT_EQ(next, static_cast<int>(s.builder.GetTouchCells().size())) << c.touch;
    }
}

TEST(MusicBlocks, AccompanyMarkMovesTheAccompanimentOfEveryCellInOrder) {
    // The touch cells start at 0, 32 and 64. The accompaniment starts at 0, 16, 32, 40, 56 and 64,
    // so two cells belong to c1, three to d1 and the last to e1. Threshold 1000 leaves the written
    // mark as the only reason for a held block.
    Built s("6<c1[K],d1[K]>,e1[K]", "g[L],a[L],b[M],c[L],d[M],e[K]", 1000);
    ASSERT_EQ(s.count(), 2u);
    KMusicBlock* held = s.block(0);
    EXPECT_EQ(notesOfAll(held->GetAccompanyCells()), (std::vector<std::string>{"g", "a", "b", "c", "d"}));
    // Offsets are measured from each cell's own touch cell: b starts the second cell.
    EXPECT_EQ(delayTimes(held->GetAccompanyCells()), (std::vector<int>{0, 16, 0, 8, 24}));
    for (KMusicCell* cell : held->GetCells()) EXPECT_TRUE(cell->GetSccompanys().empty());
    EXPECT_EQ(s.block(1)->GetCells()[0]->GetSccompanys().size(), 1u);
    EXPECT_EQ(held->GetBlockTime(), 64);
}

// A second build starts over instead of appending: there are still two blocks, and the third touch
// cell is again numbered 2 and not 4.
TEST(MusicBlocks, RebuildReplacesTheBlocks) {
    Built s("2<c1[K],d1[K]>,e1[J]", "", 32);
    ASSERT_EQ(s.count(), 2u);
    std::vector<KMusicBlock*> second;
    EXPECT_EQ(s.builder.BuildBlockList(second, 32), 1);
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(s.builder.GetBlocks(), second);
    EXPECT_EQ(s.builder.GetTouchCells()[2]->GetBlockID(), 2);
}

class MusicBlockPlay : public ::testing::Test {
protected:
    // Block 0 is a marked group of three cells lasting 32, 16 and 16 ticks. Block 1 is f1, held
    // because 64 exceeds 32. "a" starts with c1 and "b" with d1, while "c" and "d" start 0 and 16
    // ticks into f1.
    Built s{"2<c1[K],d1[L],(e1.g1)[L]>,f1[J]", "a[K],b[K],c[L],d[L]", 32};
    KMusicPlayer player;

    std::vector<int> startTimes() const {
        std::vector<int> out;
        for (const KMusicCell* c : player.GetCells()) out.push_back(c->GetStartTime());
        return out;
    }
};

// Index -1 plays the whole block. Each cell starts where the one before it ends: 0, then 32, then
// 32 + 16 = 48.
TEST_F(MusicBlockPlay, WholeBlockGetsConsecutiveStartTimesAlsoForTheAccompaniment) {
    KMusicBlock* group = s.block(0);
    ASSERT_EQ(group->GetCellCount(), 3);
    EXPECT_EQ(group->Play(&player, -1), 0);
    EXPECT_EQ(player.GetCells(), group->GetCells());
    EXPECT_EQ(startTimes(), (std::vector<int>{0, 32, 48}));
    // "b" belongs to the second cell: it carries that cell's start, so it sounds after it.
    KMusicCell* second = group->GetCells()[1];
    ASSERT_EQ(second->GetSccompanys().size(), 1u);
    // The start is copied from the parent cell, while the delay from the parent stays 0 because
    // "b" begins together with it.
    EXPECT_EQ(second->GetSccompanys()[0]->GetStartTime(), 32);
    EXPECT_EQ(second->GetSccompanys()[0]->GetDelayFromParent(), 0);
}

TEST_F(MusicBlockPlay, SingleIndexPlaysThatCellAtOnceAndOutOfRangeDoesNothing) {
    KMusicBlock* group = s.block(0);
    group->Play(&player, -1);
    std::vector<KMusicCell*> before = player.GetCells();
    // The group has indices 0 to 2. Of the negative values, -1 means the whole block, but -2 is
    // simply out of range and adds nothing.
    for (int index : {3, 4, -2, 100}) {
        EXPECT_EQ(group->Play(&player, index), 0);
        EXPECT_EQ(player.GetCells(), before) << index;
    }
    group->Play(&player, 2);
    // The cell is added again although the player already holds it from the whole-block play. Both
    // entries point to one object, so its start time changes from 48 to 0 for both.
    ASSERT_EQ(player.GetCells().size(), 4u);
    EXPECT_EQ(player.GetCells().back(), group->GetCells()[2]);
    EXPECT_EQ(player.GetCells().back()->GetStartTime(), 0);
    EXPECT_FALSE(player.GetCells().back()->IsDone());
    EXPECT_EQ(player.GetCells().back()->GetElapsed(), 0.0f);
}

TEST_F(MusicBlockPlay, GainReachesTheAddedCellsOnly) {
    KMusicBlock* group = s.block(0);
    group->PlayWithGain(&player, -1, 0.5f);
    for (KMusicCell* c : group->GetCells()) EXPECT_EQ(c->getGain(), 0.5f);
    // Attached accompaniment keeps its default gain; a caller who wants it quieter has to set that
    // separately.
    EXPECT_EQ(group->GetCells()[0]->GetSccompanys()[0]->getGain(), 1.0f);
}

// A held tile gives its accompaniment to the player one index at a time. Each call starts that
// cell at once, and an index past the end adds nothing.
TEST_F(MusicBlockPlay, HeldTilePlaysItsAccompanimentOneByOne) {
    KMusicBlock* held = s.block(1);
    ASSERT_NE(held->GetMark(), nullptr);
    ASSERT_EQ(held->GetAccompanyCount(), 2);
    held->Play(&player, -1);
    ASSERT_EQ(player.GetCells().size(), 1u);  // the note alone; the hold sounds the rest
    held->PlayAccompanyWithGain(&player, 1, 0.25f);
    held->PlayAccompany(&player, 2);  // past the end: nothing
    ASSERT_EQ(player.GetCells().size(), 2u);
    KMusicCell* d = player.GetCells()[1];
    EXPECT_EQ(notesOf(*d), std::vector<std::string>{"d"});
    EXPECT_EQ(d->getGain(), 0.25f);
    EXPECT_EQ(d->GetStartTime(), 0);
    EXPECT_EQ(d->GetDelayFromParent(), 0);
    // The original offset survives playing, although the start time and the delay from the parent
    // are both 0.
    EXPECT_EQ(d->GetDelayTime(), 16);
}
