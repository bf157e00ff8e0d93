// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include "Game/Core/music/KWaveMixEngine.h"
#include "MixerRig.h"

namespace {

struct TimingCase {
    int gap, rate, lead;   // lead: what the output declares, -1 for the 10 ms rule
    int fillGap, posAhead, fillSize, loopEnd;
};

TEST(MixerTiming, GeometryFollowsTheMeasuredGap) {
    const TimingCase cases[] = {
        {240, 48000, -1, 480, 240, 960, 19200},     // doubled once to reach 10 ms
        {1024, 44100, -1, 1024, 0, 2048, 18432},    // already past 10 ms
        {441, 44100, -1, 441, 0, 882, 19404},       // exactly 10 ms
        {100, 48000, -1, 800, 700, 1600, 18400},    // doubled three times
        {256, 48000, -1, 512, 256, 1024, 19456},
        // An output that wakes the mixer declares its own lead, rounded up to whole periods.
        {128, 48000, 128, 256, 128, 512, 19968},
        {128, 48000, 0, 128, 0, 256, 20224},
        {240, 48000, 100, 480, 240, 960, 19200},
        {64, 48000, 192, 256, 192, 512, 19968},
    };
    for (const auto& c : cases) {
        const auto t = KWaveMixEngine::ComputeTiming(c.gap, c.rate, c.lead);
        EXPECT_EQ(t.fillGap, c.fillGap) << c.gap << "@" << c.rate << " lead " << c.lead;
        EXPECT_EQ(t.posAhead, c.posAhead) << c.gap << "@" << c.rate << " lead " << c.lead;
        EXPECT_EQ(t.fillSize, c.fillSize) << c.gap << "@" << c.rate << " lead " << c.lead;
        EXPECT_EQ(t.loopEnd, c.loopEnd) << c.gap << "@" << c.rate << " lead " << c.lead;
        EXPECT_EQ(t.loopEnd % c.gap, 0) << "the loop must end on a period boundary";
    }
}

TEST(MixerTiming, StepAcrossLoopEndAndCounterWrap) {
    struct Case {
        uint32_t last, pos;
        uint32_t expected;
    } cases[] = {
        {480, 720, 240},                      // forward
        {720, 720, 0},                        // not moved
        {18960, 0, 240},                      // wrapped to the loop start exactly
        {19080, 120, 240},                    // wrapped mid-period
        {0xFFFFFF00u, 0x000000F0u, 0x1F0u},   // the 32-bit counter wrapped
        {0xFFFFFFFFu, 0x00000000u, 1u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KWaveMixEngine::ComputeStep(c.last, c.pos, 19200, 240), c.expected) << c.last << " -> " << c.pos;

    mixer_test::LogCapture log;
    // Backwards from outside the loop and far from the wrap: impossible, counted as one period.
    EXPECT_EQ(KWaveMixEngine::ComputeStep(40000, 100, 19200, 240), 240u);
    EXPECT_TRUE(log.contains("this must not happen posLast:0x9c40, pos:0x64"));
}

TEST(MixerTiming, GapIsTheMostFrequentStepSmallestOnTies) {
    EXPECT_EQ(KWaveMixEngine::MostFrequentStep({}), 0);
    EXPECT_EQ(KWaveMixEngine::MostFrequentStep({240, 480, 240, 720}), 240);
    EXPECT_EQ(KWaveMixEngine::MostFrequentStep({480, 240, 480, 240}), 240);
    EXPECT_EQ(KWaveMixEngine::MostFrequentStep({512, 256, 512}), 512);
}

}  // namespace
