// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The node tree, section lookups, touch history, speed and the bridge animation index.
#include "BattleRig.h"
#include "Game/Core/model/DisplayTaskNode.h"

using namespace battletest;

namespace {

// Score text for n equal single-note blocks. The semicolon after the last note adds no block:
// singles(10) followed by singles(6) puts the second section's first block at index 10 and the
// wrap at 16.
std::string singles(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "c1[L];";
    return s;
}

using Model = BattleTest;
using ModelDeath = BattleTest;

}  // namespace

// Follows the reference counts through adding, draining and removing. The parent sits in a RefPtr
// because the drain gives up the pool's references; the children survive it only through the
// parent.
TEST_F(Model, NodeTreeKeepsOrderParentsAndReferences) {
    eng::RefPtr<BattleNode> parent(BattleNode::create());
    BattleNode* a = BattleNode::create();
    BattleNode* b = BattleNode::create();
    parent->add_child(a);
    parent->add_child(b);
    eng::AutoreleasePool::current().drain();   // the parent's references keep them alive
    ASSERT_EQ(parent->getAllChildren(), (std::vector<BattleNode*>{a, b}));
    EXPECT_EQ(a->getParent(), parent.get());

    // Without this extra reference, removing the child would free it and the checks below would
    // read a dead node. The count of 1 afterwards is this reference alone, so the parent has given
    // up its own.
    eng::RefPtr<BattleNode> keep(a);
    parent->remove_child(a);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->referenceCount(), 1u);
    parent->remove_child(a);   // no longer a child: ignored
    EXPECT_EQ(parent->getAllChildren().size(), 1u);
    parent->remove_all_children();
    EXPECT_TRUE(parent->getAllChildren().empty());
}

// The table ignores which child it is handed: given the top row, it still drops row 0, so the
// former row 1 becomes the lowest and the top row stays in place.
TEST_F(Model, TableRemovesTheLowestRowWhateverItIsGiven) {
    start(Song().add(singles(10), "", 120, 0.5f));
    RowNode* second = row(1);
    RowNode* top = table()->getLastChild();
    table()->remove_child(top);
    EXPECT_EQ(row(0), second);
    EXPECT_EQ(table()->getLastChild(), top);
}

TEST_F(ModelDeath, AddingANodeThatHasAParentAsserts) {
#ifdef NDEBUG
    GTEST_SKIP() << "these are assertions, which an optimised build compiles out";
#endif
    // The statement runs in a child process, so neither the abort nor the nodes made here touch
    // the running test. The pattern is a regular expression matched against the assertion's text,
    // which is why the parentheses are escaped.
    EXPECT_DEATH(
        {
            BattleNode* p = BattleNode::create();
            BattleNode* q2 = BattleNode::create();
            BattleNode* c = BattleNode::create();
            p->add_child(c);
            q2->add_child(c);
        },
        "node->getParent\\(\\)==nullptr");
    EXPECT_DEATH(
        {
            BattleNode* p = BattleNode::create();
            BattleNode* c = BattleNode::create();
            p->add_child(c);
            field()->setNode("x", c);
        },
        "false");
}

// setNode() also makes the field the node's parent, so a node that already has a parent can't be
// registered. The background tasks behave as a stack: after pushing 4 and 9, the last is 9, and
// one pop brings back 4.
TEST_F(Model, NamedNodesAndBackgroundTasks) {
    EXPECT_EQ(field()->getNode("none"), nullptr);
    BattleNode* n = BattleNode::create();
    field()->setNode("mine", n);
    EXPECT_EQ(field()->getNode("mine"), n);
    EXPECT_EQ(n->getParent(), field());

    EXPECT_EQ(field()->getLastTask(), nullptr);
    field()->popLastTask();   // nothing to pop: no effect
    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_LOOP, 4));
    field()->pushTask(BackgroundTaskNode::create(BG_ANIM_BRIDGE, 9));
    EXPECT_EQ(field()->getTaskSize(), 2);
    EXPECT_EQ(field()->getLastTask()->getCSBID(), 9);
    field()->popLastTask();
    EXPECT_EQ(field()->getLastTask()->getCSBID(), 4);
}

TEST_F(Model, SectionLookupsWrapAfterTheSong) {
    start(Song().add(singles(10), "", 120, 0.5f).add(singles(6), "", 90, 0.25f));
    struct Case {
        int index, builder, block;
        float beats;
    };
    // The song has 10 + 6 = 16 blocks. Index 27 is 27 - 16 = 11 in the second pass, and 11 - 10 =
    // 1 gives block 1 of the second section.
    for (const Case& c : {Case{0, 0, 0, 0.5f}, Case{9, 0, 9, 0.5f}, Case{10, 1, 0, 0.25f}, Case{15, 1, 5, 0.25f},
                          Case{16, 0, 0, 0.5f}, Case{27, 1, 1, 0.25f}}) {
        field()->setCurIndex(c.index);
        EXPECT_EQ(field()->getRealIndex(), c.block) << c.index;
        EXPECT_EQ(field()->getBeatsByCurIndex(), c.beats) << c.index;
        EXPECT_EQ(field()->getBlockByCurIndex(), field()->getBuilders()[c.builder]->GetBlocks()[c.block]) << c.index;
    }
    // The current index was left at 27, inside the second section, yet the builder is still the
    // first: the two positions advance independently.
    EXPECT_EQ(field()->getBuilder(), field()->getBuilders()[0]);
    EXPECT_EQ(field()->getNextBuilder(), field()->getBuilders()[1]);
    field()->addBuilderIndex();
    field()->addBuilderIndex();
    field()->addBuilderIndex();   // builder index 3: the second section of the second pass
    EXPECT_EQ(field()->getBuilder(), field()->getBuilders()[1]);
    EXPECT_EQ(field()->getNextBuilder(), field()->getBuilders()[0]);
    EXPECT_EQ(field()->getFirstBuilder(), field()->getBuilders()[0]);
    // Builder index 3 in a two-section song is pass 2, section 2, so the code is 2 * 100000 + 2 *
    // 1000 + 5.
    EXPECT_EQ(field()->getPositionCode(5), 202005);
}

TEST_F(Model, TouchListKeepsTheLatestSix) {
    // -1 stands for an empty history, so callers must not take it for a touch time.
    EXPECT_EQ(field()->getFirstTime(), -1.0f);
    for (int i = 1; i <= 7; ++i) field()->addTouchTime(static_cast<float>(i));
    EXPECT_EQ(field()->getTouchList(), (std::vector<float>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(field()->getFirstTime(), 2.0f);
    EXPECT_TRUE(field()->getTouchTimesChanged());
}

TEST_F(Model, SetupTakesTempoAndSpeedFromTheFirstSection) {
    start(Song().add(singles(10), "", 120, 0.5f).add(singles(6), "", 90, 0.25f));
    // 120 / 60 / 0.5 = 4 rows a second. The second section would give 90 / 60 / 0.25 = 6, so this
    // also shows which section was used.
    EXPECT_FLOAT_EQ(field()->getSpeed(), 4.0f);
    EXPECT_FLOAT_EQ(field()->getOriginalSpeed(), 4.0f);
    EXPECT_EQ(field()->getBaseBpm(), 120);
    EXPECT_EQ(field()->getPlayer()->GetBpm(), 120);
    EXPECT_EQ(field()->getPhase(), PHASE_PREPARED);
    EXPECT_EQ(settlement_.GetLevel(), 1);
    EXPECT_EQ(settlement_.getBaseScore(), 30);   // 120 / 0.5 / 8
}

TEST_F(Model, SetupRefusesASongWithoutBlocks) {
    CLevelInfo level;
    level.id = level.bgm = 1;
    EXPECT_FALSE(field()->setupWithBuilders(level, {}));
    // A refused setup leaves no table registered, so a failed start can be told from a prepared
    // field.
    EXPECT_EQ(field()->getNode("tableNode"), nullptr);
}

// Speed and the settlement's base score divide by BaseBeats: such a section is refused.
TEST_F(Model, SetupRefusesSectionsWithoutPlayableBaseBeats) {
    start(Song().add(singles(10), "", 120, 0.0f).add(singles(6), "", 90, 0.5f));
    EXPECT_EQ(field()->getBuilders().size(), 1u);
    EXPECT_FLOAT_EQ(field()->getSpeed(), 3.0f);   // 90 / 60 / 0.5, from the section kept
    // The exact quotient is 22.5; the score is a whole number and loses the half.
    EXPECT_EQ(settlement_.getBaseScore(), 22);    // 90 / 0.5 / 8

    // builders() returns raw pointers that the song owns, so the song is a named local that
    // outlives the setup call.
    Song bad = Song().add(singles(4), "", 120, -1.0f);
    CLevelInfo level;
    level.id = level.bgm = 1;
    EXPECT_FALSE(field()->setupWithBuilders(level, bad.builders())) << "no playable section left";
}

TEST_F(Model, BridgeAnimationStartsWhereTheRestOfTheSectionLastsLongEnough) {
    // At 120 bpm a 16-tick block lasts 0.25 s; from the end the section lasts 0.25, 0.5, 1.0
    // (a 32-tick block), 1.25 s.
    const std::string touch = "c1[L];c1[K];c1[L];c1[L]";
    // Gives animation lengths by id; returning false means the length is unknown, and then the
    // output is not written.
    field()->setAnimTimeSource([](int id, float* s) {
        if (id == 99) return false;
        *s = id == 1 ? 0.6f : 5.0f;
        return true;
    });
    start(Song()
              .add(touch, "", 120, 0.5f, 0, 1)     // 0.6 s: from block 1, 0.4 s in
              .add(touch, "", 120, 0.5f, 0, 2)     // longer than the section
              .add(touch, "", 120, 0.5f, 0, 0)     // none
              .add(touch, "", 120, 0.5f, 0, 99));  // unknown animation
    // Counting back, the last two blocks cover 0.5 s, too short for 0.6 s; adding block 1 makes
    // 1.0 s. The animation starts there, 1.0 - 0.6 = 0.4 s into the block. An index of -10 means
    // that no start was found.
    EXPECT_EQ(field()->getAnimIndexList(), (std::vector<int>{1, -10, -10, -10}));
    EXPECT_FLOAT_EQ(field()->getAnimOffsetList()[0], 0.4f);
    EXPECT_EQ(field()->getAnimOffsetList()[1], -1.0f);
}
