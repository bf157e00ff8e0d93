// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A fresh director for every test: no scene, no timers, no listeners, default geometry.

#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"

namespace enginetest {

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Director::getInstance()->reset(); }
    void TearDown() override { eng::Director::getInstance()->reset(); }
    eng::Director* director() { return eng::Director::getInstance(); }
    // Steps `n` frames of 1/60 s.
    void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) director()->drawFrame(dt);
    }
};

}  // namespace enginetest
