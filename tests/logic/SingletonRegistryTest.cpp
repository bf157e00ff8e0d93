// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The singleton registry: one lazily created instance per class, registered in creation
// order, deleted in that order at teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/CSingleton.h"

namespace {

std::vector<std::string> deleted;

struct Alpha : CSingleton<Alpha> {
    ~Alpha() override { deleted.push_back("Alpha"); }
};

struct Probe : CSingletonBase {
    explicit Probe(std::string n) : name(std::move(n)) {}
    ~Probe() override { deleted.push_back(name); }
    std::string name;
};

bool registered(const CSingletonBase* p) {
    const auto& all = CSingletonBase::table().instances();
    return std::find(all.begin(), all.end(), p) != all.end();
}

TEST(SingletonRegistry, InstanceIsCreatedOnceAndUnregistersWhenDeleted) {
    Alpha* a = CSingleton<Alpha>::GetInstance();
    EXPECT_EQ(CSingleton<Alpha>::GetInstance(), a);
    EXPECT_TRUE(registered(a));
    {
        Alpha direct;   // built without GetInstance: must not disturb the real instance
        EXPECT_TRUE(registered(&direct));
    }
    EXPECT_EQ(CSingleton<Alpha>::GetInstance(), a);
    delete a;
    EXPECT_FALSE(registered(a));
    Alpha* b = CSingleton<Alpha>::GetInstance();
    EXPECT_TRUE(registered(b));
    delete b;
}

TEST(SingletonRegistry, TeardownDeletesInCreationOrder) {
    deleted.clear();
    {
        CSingletonBase::CInstanceTable local;
        // Probes register with the process table on construction; move them into a local
        // table to watch a teardown without ending the process.
        for (const char* n : {"first", "second", "third"}) {
            Probe* p = new Probe(n);
            CSingletonBase::table().remove(p);
            local.add(p);
        }
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
