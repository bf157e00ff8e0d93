// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine_services/ServicesTestSupport.h"

namespace {

// Checks the text of log lines and the behaviour of the random generator. A capture object takes
// over the log sink while it lives, so whole lines can be compared. The generator is reseeded
// before each run of a thousand draws, so equal seeds must give equal lists.
TEST(Log, AndroidStyleLinesCarryPriorityLetterAndTag) {
    svc_test::LogCapture logs;
    eng::androidLogPrint(eng::ANDROID_LOG_INFO, "wavemix-info", "mixer %s at %d Hz", "up", 44100);
    eng::androidLogPrint(eng::ANDROID_LOG_ERROR, "tag", "bad");
    eng::androidLogPrint(eng::ANDROID_LOG_DEBUG, "tag", "detail");
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"I/wavemix-info: mixer up at 44100 Hz", "E/tag: bad", "D/tag: detail"}));
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
    auto draw = [](uint32_t seed) {
        eng::seedRandom(seed);
        std::vector<int32_t> v;
        for (int i = 0; i < 1000; ++i) v.push_back(eng::random());
        return v;
    };
    std::vector<int32_t> a = draw(42);
    EXPECT_EQ(a, draw(42));
    EXPECT_NE(a, draw(43));
    for (int32_t x : a) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, eng::kRandomMax);
    }
    // Spread over the range, not stuck in a corner of it.
    std::set<int32_t> topBits;
    // The shift leaves bits 28 to 30 of a non-negative value, a number from 0 to 7, so all eight
    // must turn up.
    for (int32_t x : a) topBits.insert(x >> 28);
    EXPECT_EQ(topBits.size(), 8u);
    for (int i = 0; i < 1000; ++i) {
        float f = eng::random01();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
}

}  // namespace
