// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The row views' own pictures, on rows made by hand: which frame a tile shows at rest and while
// its tap animates, which tile of a double row animates, the big tile's pulse, glow and count,
// tiles that fit their row's height, the miss picture, and idle views reused by kind.
#include <gtest/gtest.h>

#include <string>

#include "Game/Core/model/DisplayTaskNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "views/BattleViewRig.h"

namespace {

using viewtest::BattleViewTest;
using viewtest::kSingles;

// Each test builds a RowNode with makeRow, gets its view from viewFor and calls updateDisplay with
// a time of its choice, so animation states are read at exact moments without stepping the scene.
// Only the blink of deadWink is run with frames, which works because the views hang on holder_
// inside the scene.
class RowViews : public BattleViewTest {
protected:
    // The base set-up has to come first, since the scene that takes holder_ is used here.
    void SetUp() override {
        BattleViewTest::SetUp();
        start(battletest::Song().add(kSingles, "", 120, 0.5f));
        holder_ = eng::Layer::create();
        scene_->addChild(holder_);
    }
    // The order matters: the views give up their items and go back into the shared buffer while
    // the rows they are bound to are still held, then the rows are released, and the base fixture
    // goes last.
    void TearDown() override {
        for (BattleRowLayer* v : views_) {
            v->dropItems();
            v->removeIntoBuffer();
        }
        rows_.clear();
        BattleViewTest::TearDown();
    }

    // A pooled-style item: a layer holding one tile picture under the shared tag.
    eng::Node* item() {
        // The picture starts on animation frame "1", so a resting picture found later must have
        // been put there by the view. The item is a child of holder_, next to the view and not
        // inside it.
        eng::Layer* it = eng::Layer::create();
        it->addChild(eng::Sprite::createWithSpriteFrameName("Block_Frame/1/1.png"), 0, spriteTag);
        holder_->addChild(it);
        return it;
    }
    // The lattice is a bit mask of columns with bit 0 on the left: 0b1010 means columns 1 and 3.
    // Height is counted in rows. A music index of -1 gives a single row the start picture, so the
    // default of 3 makes an ordinary tile.
    RowNode* makeRow(RowType type, unsigned lattice, int musicIndex = 3, float height = 1.0f) {
        RowNode* r = RowNode::create(lattice, type, 1);
        r->setMusicIndex(musicIndex);
        r->setHeight(height);
        rows_.emplace_back(r);   // keeps it alive
        return r;
    }
    // The row's type decides which class comes out of the buffer, so View must be that class or a
    // base of it. Only the black and the dead tile are supplied here; a test adds the second tile,
    // head, glow or number itself.
    template <class View = BattleRowLayer>
    View* viewFor(RowNode* r) {
        auto* v = dynamic_cast<View*>(BattleRowLayer::GetRowLayer(r->getType()));
        EXPECT_NE(v, nullptr);
        v->bindBattleNode(r);
        v->setBlackTile(item());
        v->setDeadTile(item());
        holder_->addChild(v);
        // Views listed here are parked by TearDown; one taken straight from GetRowLayer must be
        // parked by its test.
        views_.push_back(v);
        return v;
    }
    // Records a tap by hand, without any touch or judgement. The lattice is again a mask and not a
    // column number: 4u is column 2.
    static void tapAt(RowNode* r, float time, unsigned lattice) {
        RowTaskNode* task = RowTaskNode::create(time);
        task->setLattice(static_cast<int>(lattice));
        r->add_task(task);
    }
    // The frame an item shows, as its short name ("tile_black", "3", ...).
    static std::string frameOf(eng::Node* it) {
        auto* sprite = dynamic_cast<eng::Sprite*>(it->getChildByTag(spriteTag));
        if (!sprite) return "<no picture>";
        // A picture missing from this list comes back as "<other>", so a name has to be added here
        // before a test can expect it.
        for (const char* name : {"tile_black", "tile_start", "tile_doubleblack", "tile_doubletile", "tile_miss", "tile_missed", "1",
                                 "2", "3", "4"}) {
            const std::string full = std::string("Block_Frame/1/") + name + ".png";
            if (sprite->getSpriteFrame() == eng::SpriteFrameCache::instance().getSpriteFrameByName(full)) return name;
        }
        return "<other>";
    }

    eng::Layer* holder_ = nullptr;
    std::vector<BattleRowLayer*> views_;
    std::vector<eng::RefPtr<RowNode>> rows_;
};

TEST_F(RowViews, TapAnimationRunsFourFramesAtThirtyASecondAndStaysOnTheLast) {
    // Each frame lasts 1/30 s: 0.03 s is 0.9 frames in and still shows "1", 0.05 s is 1.5 frames
    // in and shows "2", 0.12 s is 3.6 frames in and shows "4". The sample at 2 s proves that the
    // animation neither loops nor returns to rest.
    const struct {
        float since;
        const char* frame;
    } cases[] = {{0.001f, "1"}, {0.03f, "1"}, {0.05f, "2"}, {0.09f, "3"}, {0.12f, "4"}, {2.0f, "4"}};
    RowNode* r = makeRow(ROW_SINGLE, 4u);
    BattleRowLayer* v = viewFor(r);
    tapAt(r, 1.0f, 4u);
    for (const auto& c : cases) {
        v->updateDisplay(1.0f + c.since);
        EXPECT_EQ(frameOf(v->getBlackTile()), c.frame) << c.since << " s after the tap";
    }
}

TEST_F(RowViews, EachKindRestsOnItsOwnPicture) {
    const struct {
        RowType type;
        int musicIndex;
        const char* frame;
    } cases[] = {{ROW_SINGLE, -1, "tile_start"},       {ROW_SINGLE, 3, "tile_black"},
                 {ROW_BIG, 3, "tile_black"},           {ROW_DOUBLE, 3, "tile_doubleblack"},
                 {ROW_DOUBLE_LONG, 3, "tile_doubletile"}};
    for (const auto& c : cases) {
        // The big row covers columns 1 and 2 (mask 6) and is two rows high. The other kinds share
        // mask 5, as only the picture is checked here, not the place.
        RowNode* r = makeRow(c.type, c.type == ROW_BIG ? 6u : 5u, c.musicIndex, c.type == ROW_BIG ? 2.0f : 1.0f);
        BattleRowLayer* v = viewFor(r);
        // The second tile has to be in place before updateDisplay, which sets the pictures of
        // both.
        if (auto* pair = dynamic_cast<DoubleRowLayer*>(v)) pair->setBlackTile2(item());
        v->updateDisplay(1.0f);   // the items start on an animation frame
        EXPECT_EQ(frameOf(v->getBlackTile()), c.frame) << "type " << c.type << ", music index " << c.musicIndex;
        if (auto* pair = dynamic_cast<DoubleRowLayer*>(v)) {
            EXPECT_EQ(frameOf(pair->getBlackTile2()), c.frame) << "second tile of type " << c.type;
        }
    }
}

TEST_F(RowViews, OnADoubleRowOnlyTheTappedTileAnimates) {
    // Columns 1 and 3: the first black tile stands for the lower column, the second for the
    // higher, whichever is tapped first.
    RowNode* r = makeRow(ROW_DOUBLE, 0b1010u);
    auto* v = viewFor<DoubleRowLayer>(r);
    v->setBlackTile2(item());
    tapAt(r, 1.0f, 0b1000u);   // the higher column first
    v->updateDisplay(1.2f);
    EXPECT_EQ(frameOf(v->getBlackTile2()), "4") << "the tile of the higher column";
    EXPECT_EQ(frameOf(v->getBlackTile()), "tile_doubleblack") << "the other one keeps its resting picture";
    EXPECT_FLOAT_EQ(v->getBlackTile()->getPositionX(), 1.5f * cw());
    EXPECT_FLOAT_EQ(v->getBlackTile2()->getPositionX(), 3.5f * cw());

    // Both tiles are read at 1.2 s but count from their own taps: 0.05 s gives frame "2" here,
    // while the other tile, 0.2 s on, stays on its last frame.
    tapAt(r, 1.15f, 0b0010u);
    v->updateDisplay(1.2f);
    EXPECT_EQ(frameOf(v->getBlackTile()), "2") << "the lower column, 50 ms after its own tap";
    EXPECT_EQ(frameOf(v->getBlackTile2()), "4");
}

TEST_F(RowViews, BigTilePulsesOnEachTapShowsItsGlowAndCountsDown) {
    RowNode* r = makeRow(ROW_BIG, 6u, 3, 2.0f);
    r->setTouchTimes(3);
    auto* v = viewFor<BigRowLayer>(r);
    eng::Label* number = eng::Label::createWithTTF("1", "fonts/big_noodle_titling.ttf", 40);
    holder_->addChild(number);
    v->setNumber(number);
    v->setGlow(item());

    v->updateDisplay(1.0f);
    EXPECT_EQ(number->getString(), "3");
    EXPECT_FALSE(v->getGlow()->isVisible()) << "no glow before the first tap";
    EXPECT_FLOAT_EQ(v->getBlackTile()->getPositionX(), 2 * cw()) << "centred over columns 1 and 2";

    tapAt(r, 1.0f, 2u);
    // The view only displays the remaining count, so the test lowers it by hand along with the
    // recorded tap.
    r->setTouchTimes(2);
    // All three samples belong to the one tap at 1.0 s. Tile and number swell together and are
    // back at their resting scales, 1.0 and 0.5, by 0.25 s.
    const struct {
        float since, tileScaleX, numberScale;
    } pulse[] = {{0.03f, 1.03f, 0.55f}, {0.1f, 1.05f, 0.595f}, {0.25f, 1.0f, 0.5f}};
    for (const auto& c : pulse) {
        v->updateDisplay(1.0f + c.since);
        EXPECT_NEAR(v->getBlackTile()->getScaleX(), c.tileScaleX, 1e-5) << c.since << " s after a tap";
        EXPECT_NEAR(number->getScaleX(), c.numberScale, 1e-5) << c.since << " s after a tap";
        EXPECT_TRUE(v->getGlow()->isVisible()) << "glow from the first tap on";
        EXPECT_EQ(frameOf(v->getBlackTile()), "tile_black") << "no tap animation before the last tap";
    }
    EXPECT_EQ(number->getString(), "2");

    // The tap was already recorded during the pulse, yet the tile kept its resting picture. It is
    // this flag that hides the glow and lets the tap animation show, here 0.3 s after the tap and
    // so on its last frame.
    r->setIsTouched(true);
    v->updateDisplay(1.3f);
    EXPECT_FALSE(v->getGlow()->isVisible()) << "the glow goes once the tile counts as played";
    EXPECT_EQ(frameOf(v->getBlackTile()), "4") << "the last tap animates";
    v->setNumber(nullptr);
    v->setGlow(nullptr);
}

TEST_F(RowViews, TilesFitTheHeightOfTheirRow) {
    for (float height : {0.5f, 1.0f}) {
        RowNode* single = makeRow(ROW_SINGLE, 1u, 3, height);
        BattleRowLayer* s = viewFor(single);
        RowNode* pair = makeRow(ROW_DOUBLE, 5u, 3, height);
        auto* d = viewFor<DoubleRowLayer>(pair);
        d->setBlackTile2(item());
        for (BattleRowLayer* v : {s, static_cast<BattleRowLayer*>(d)}) {
            // A place other than zero shows that the tiles follow their view: at height 0.5 the
            // centre is expected at 100 plus a quarter of a row.
            v->setPosition(0, 100);
            v->setupHeight();
            v->updateDisplay(1.0f);
            v->setSpritePos();
            EXPECT_FLOAT_EQ(v->getBlackTile()->getScaleY(), height) << "type " << v->getRowType() << ", height " << height;
            EXPECT_FLOAT_EQ(v->getDeadTile()->getScaleY(), height) << "type " << v->getRowType();
            EXPECT_FLOAT_EQ(v->getBlackTile()->getPositionY(), 100 + height * rh() / 2) << "in the middle of the row";
        }
        EXPECT_FLOAT_EQ(d->getBlackTile2()->getScaleY(), height);
    }
}

// Lit at once and for most of each of the four blinks, and lit when the blink is over: the
// player must see what ended the run, not a mark that comes and goes.
TEST_F(RowViews, AWrongTapShowsTheRedCrossCellAMissTurnsTheTileRed) {
    RowNode* r = makeRow(ROW_SINGLE, 1u);
    BattleRowLayer* v = viewFor(r);
    v->updateDisplay(1.0f);
    // Hidden beforehand, so that finding it lit below proves deadWink switched it on.
    v->getDeadTile()->setVisible(false);
    // The mask names the wrongly tapped cell, column 2, although the row's own tile is in column
    // 0. A mask of 0, used for the second view, means that no cell was tapped and the row was
    // missed.
    v->deadWink(1 << 2, 1.0f);
    EXPECT_EQ(frameOf(v->getDeadTile()), "tile_miss");
    EXPECT_FLOAT_EQ(v->getDeadTile()->getPositionX(), 2.5f * cw());
    EXPECT_EQ(frameOf(v->getBlackTile()), "tile_black") << "the tile of the row stays as it was";

    RowNode* missed = makeRow(ROW_SINGLE, 2u);
    BattleRowLayer* w = viewFor(missed);
    w->updateDisplay(1.0f);
    w->deadWink(0, 1.0f);
    EXPECT_EQ(frameOf(w->getBlackTile()), "tile_missed") << "the missed tile itself turns red";
    EXPECT_NE(frameOf(w->getDeadTile()), "tile_miss");

    // Sampled every frame over the second: lit first, lit about three quarters of the time,
    // four separate dark spells, lit at the end.
    int lit = 0, darkSpells = 0;
    // Starts as lit because the first pass checks just that. A dark spell is counted only on the
    // change from lit to dark, so its length does not matter.
    bool wasLit = true;
    for (int f = 0; f < 60; ++f) {
        if (f == 0) {
            EXPECT_TRUE(v->getDeadTile()->isVisible()) << "lit from the first frame";
            EXPECT_TRUE(w->getBlackTile()->isVisible());
        }
        frames(1);
        const bool on = v->getDeadTile()->isVisible();
        EXPECT_EQ(on, w->getBlackTile()->isVisible()) << "frame " << f << ": both blink alike";
        lit += on;
        if (wasLit && !on) ++darkSpells;
        wasLit = on;
    }
    EXPECT_EQ(darkSpells, 4);
    // Three quarters of 60 frames would be 45; the lower bound leaves room for frames that fall on
    // the edge of a blink.
    EXPECT_GE(lit, 40) << "lit most of the time";
    frames(3);
    EXPECT_TRUE(v->getDeadTile()->isVisible()) << "stays lit after the blink";
    EXPECT_TRUE(w->getBlackTile()->isVisible());
}

TEST_F(RowViews, AMissedDoubleRowTurnsOnlyItsUntappedTileRed) {
    RowNode* r = makeRow(ROW_DOUBLE, 0b0101u);
    auto* v = viewFor<DoubleRowLayer>(r);
    v->setBlackTile2(item());
    v->updateDisplay(1.0f);
    // The result mask holds the columns already tapped. Taking 0b0100 from 0b0101 leaves column 0,
    // the first tile, as the one missed.
    r->setResultLat(0b0100);   // the higher column was tapped
    v->deadWink(0, 1.0f);
    EXPECT_EQ(frameOf(v->getBlackTile()), "tile_missed");
    EXPECT_NE(frameOf(v->getBlackTile2()), "tile_missed");
    v->setBlackTile2(nullptr);
}

TEST_F(RowViews, AMissedLongTileIsShownRedOverItsWholeHeight) {
    // Two rows high in column 1, so the dead tile has to be stretched to scale 2 and centred at
    // 1.5 cells to stand in for the body.
    RowNode* r = makeRow(ROW_LONG, 2u, 3, 2.0f);
    auto* v = viewFor<LongRowLayer>(r);
    v->setHead(item());
    v->updateDisplay(1.0f);
    v->deadWink(0, 1.0f);
    EXPECT_FALSE(v->getBlackTile()->isVisible()) << "the black body makes way";
    EXPECT_FALSE(v->getHead()->isVisible());
    EXPECT_TRUE(v->getDeadTile()->isVisible());
    EXPECT_EQ(frameOf(v->getDeadTile()), "tile_missed");
    EXPECT_FLOAT_EQ(v->getDeadTile()->getPositionX(), 1.5f * cw());
    EXPECT_FLOAT_EQ(v->getDeadTile()->getScaleY(), 2.0f) << "as tall as the tile";
    // TearDown calls dropItems on this view once more, so the call must bear being repeated.
    v->dropItems();
}

TEST_F(RowViews, IdleViewsAreReusedByTheirKind) {
    BattleRowLayer* pair = BattleRowLayer::GetRowLayer(ROW_DOUBLE);
    ASSERT_NE(dynamic_cast<DoubleRowLayer*>(pair), nullptr);
    // Counted after the view was taken out, and compared only relatively, because earlier tests
    // may have left idle views behind. The count goes from idle to idle + 1 on parking and back to
    // idle on reuse.
    const size_t idle = BattleRowLayer::bufferedCount(ROW_DOUBLE);
    pair->removeIntoBuffer();
    EXPECT_EQ(BattleRowLayer::bufferedCount(ROW_DOUBLE), idle + 1);

    BattleRowLayer* big = BattleRowLayer::GetRowLayer(ROW_BIG);
    EXPECT_NE(big, pair) << "another kind never gets the parked view";
    EXPECT_NE(dynamic_cast<BigRowLayer*>(big), nullptr);
    // If other double views are idle too, this also requires that the one parked last is handed
    // out first.
    EXPECT_EQ(BattleRowLayer::GetRowLayer(ROW_DOUBLE), pair) << "the same kind does";
    EXPECT_EQ(BattleRowLayer::bufferedCount(ROW_DOUBLE), idle);
    pair->removeIntoBuffer();
    big->removeIntoBuffer();
}

}  // namespace
