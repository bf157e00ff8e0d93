// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include "Fixture.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Node.h"

namespace {

// Counts destroyed probes, so a test can tell the exact step at which a last reference went. All
// probes share it, and each test starts from zero. The tests use it with reference counts to
// follow ownership through the autorelease pool and the vector, while nodes are followed by their
// own live count.
int g_destroyed = 0;
struct Probe : eng::Ref {
    ~Probe() override { ++g_destroyed; }
};

class RefTest : public enginetest::DirectorTest {
protected:
    // The base reset comes first, so a probe that it lets go is not counted in the new test.
    void SetUp() override {
        DirectorTest::SetUp();
        g_destroyed = 0;
    }
};

// The loose object has only the pool's reference, the kept one also has the test's. Inside the
// frame that adds up to 1 + 2 = 3, and the drain then takes one from each.
TEST_F(RefTest, AutoreleasedObjectLivesUntilTheEndOfTheFrame) {
    auto* loose = eng::createAutoreleased<Probe>();
    auto* kept = eng::createAutoreleased<Probe>();
    kept->retain();
    // Work of this frame (a timer) still sees both.
    int seen = 0;
    auto* target = eng::createAutoreleased<Probe>();
    // The timer is tied to a third probe because the scheduler retains its target, which would
    // upset the counts if loose or kept were used.
    director()->getScheduler()->scheduleOnce([&](float) { seen = loose->referenceCount() + kept->referenceCount(); },
                                             target, "look", 0.f);
    frames(1);
    EXPECT_EQ(seen, 3) << "both objects alive during the frame (1 + 2 references)";
    EXPECT_EQ(g_destroyed, 2) << "the loose object and the timer target go with the drain";
    EXPECT_EQ(kept->referenceCount(), 1u) << "a retained object survives the drain with its own reference";
    kept->release();
    EXPECT_EQ(g_destroyed, 3);
}

// Each new probe starts with one reference, the test's own. The vector is then [b, a, b], which
// gives a 1 + 1 = 2 and b 1 + 2 = 3.
TEST_F(RefTest, RefVectorRetainsWhatItHoldsAndReleasesWhatItDrops) {
    auto* a = new Probe();
    auto* b = new Probe();
    {
        eng::RefVector<Probe> v;
        v.pushBack(a);
        v.pushBack(b);
        v.insert(0, b);
        EXPECT_EQ(a->referenceCount(), 2u) << "pushBack retains";
        EXPECT_EQ(b->referenceCount(), 3u) << "insert retains each time";
        {
            eng::RefVector<Probe> copy = v;
            EXPECT_EQ(a->referenceCount(), 3u) << "a copy holds its own references";
        }
        EXPECT_EQ(a->referenceCount(), 2u) << "the copy released when destroyed";
        // The first occurrence goes, turning [b, a, b] into [a, b]. That is why b is found at
        // index 1 and erase(0) below hits a.
        EXPECT_TRUE(v.eraseObject(b));
        EXPECT_EQ(b->referenceCount(), 2u) << "eraseObject drops one occurrence";
        EXPECT_EQ(v.getIndex(b), 1u) << "the other occurrence remains";
        a->release();   // the vector holds the last reference now
        v.erase(0);
        EXPECT_EQ(g_destroyed, 1) << "erasing the last reference destroys a";
        // The edge case where the new element is the one already there: one retain and one release
        // cancel out, and b stays at 2.
        v.replace(0, b);
        EXPECT_EQ(b->referenceCount(), 2u) << "replace retains the new and releases the old";
    }
    EXPECT_EQ(b->referenceCount(), 1u) << "destruction releases everything";
    b->release();
    EXPECT_EQ(g_destroyed, 2);
}

// Live nodes are counted across the whole program, so the checks compare with the count at the
// start, not with fixed numbers.
TEST_F(RefTest, ParentRetainsChildrenUntilRemoved) {
    const int before = eng::Node::liveCount();
    auto* parent = eng::Node::create();
    parent->retain();
    parent->addChild(eng::Node::create());
    // The drain takes the pool's references, leaving the child with its parent as sole owner and
    // the parent with the retain() above.
    frames(1);
    EXPECT_EQ(eng::Node::liveCount(), before + 2) << "the child survives the drain inside its parent";
    parent->removeAllChildren();
    EXPECT_EQ(eng::Node::liveCount(), before + 1) << "removing the last owner destroys the child";
    parent->release();
    EXPECT_EQ(eng::Node::liveCount(), before);
}

}  // namespace
