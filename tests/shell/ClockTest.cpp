// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The client's clock and date text, the number conversions and the design-resolution rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <ctime>
#include <cstdint>

#include "Base/Xstring.h"
#include "Game/Engine/GameAppHooks.h"
#include "Game/Engine/GameClient.h"

namespace {

// Calls static helpers directly, with no engine started, and compares their results with worked
// values. The height cases run the same function under two limits on how narrow a frame may be
// filled. That limit outlasts the call that sets it, so the two tests share it and the second must
// put it back. Date and millisecond code gets fixed inputs for exact results, while readings of
// the live clock are only held to loose bounds.
TEST(DesignResolution, HeightForEachRatioBranch) {
    struct Case {
        float w, h, expected;
    } cases[] = {
        {1080, 1920, 640.f / 0.5625f},   // exactly 9:16 takes the tall branch's value
        {720, 1600, 640.f / 0.5625f},    // taller than 9:16: letter-boxed at 9:16
        {720, 1200, 1066.6667f},         // in between: the frame's own shape
        {640, 960, 960.f},               // exactly 2:3
        {768, 1024, 960.f},              // wider than 2:3
        {1920, 1080, 960.f},             // landscape
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GameAppHooks::designHeightFor(c.w, c.h), c.expected, 0.01f) << c.w << " x " << c.h;
    }
}

TEST(DesignResolution, BrowserFillsPhoneShapesUpTo9By21) {
    // Lowers the limit for the calls below: 720 x 1800 would give 1600 by its own shape but stops
    // at 640 * 21 / 9 = 1493.33.
    GameAppHooks::setNarrowestFilledRatio(9.f / 21.f);
    struct Case {
        float w, h, expected;
    } cases[] = {
        {390, 844, 640.f * 844.f / 390.f},     // 9:19.5 keeps its own shape
        {412, 915, 640.f * 915.f / 412.f},
        {1080, 2520, 640.f * 21.f / 9.f},      // exactly 9:21
        {720, 1800, 640.f * 21.f / 9.f},       // narrower still: letter-boxed at 9:21
        {1080, 1920, 640.f / 0.5625f},         // 9:16 as before
        {1920, 1080, 960.f},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so a failed case cannot return early and skip the reset after
        // the loop.
        EXPECT_NEAR(GameAppHooks::designHeightFor(c.w, c.h), c.expected, 0.05f) << c.w << " x " << c.h;
    }
    GameAppHooks::setNarrowestFilledRatio(0.5625f);
}

TEST(GameClientClock, DateTextHasNoLeadingZeros) {
    std::tm june{};
    // std::tm counts years from 1900 and months from 0, so month 5 is June.
    june.tm_year = 2015 - 1900;
    june.tm_mon = 5;
    june.tm_mday = 9;
    EXPECT_EQ(GameClient::FormatDate(june), "2015.6.9");
    std::tm eve{};
    eve.tm_year = 2015 - 1900;
    eve.tm_mon = 11;
    eve.tm_mday = 31;
    EXPECT_EQ(GameClient::FormatDate(eve), "2015.12.31");

    const std::string today = GameClient::GetSystemTime();
    // The day is not known in advance, so only the two separators are checked.
    EXPECT_EQ(std::count(today.begin(), today.end(), '.'), 2) << today;
}

TEST(GameClientClock, MillisecondSpanSurvivesThe32BitWrap) {
    // Seconds whose millisecond value crosses INT32_MAX and then 2^32.
    const long aroundSignedWrap = 2147483L;   // * 1000 is just below 2^31
    const long aroundUnsignedWrap = 4294967L; // * 1000 is just below 2^32
    for (long s : {1434000000L, aroundSignedWrap, aroundUnsignedWrap}) {
        const long before = GameClient::MillisecondsFrom(s, 400000);
        const long after = GameClient::MillisecondsFrom(s + 1, 400000);
        EXPECT_GE(before, INT32_MIN);
        EXPECT_LE(before, INT32_MAX);
        // At 2147483 the second value has wrapped negative, so plain 64-bit subtraction would give
        // 1000 - 2^32; the span must undo the wrap.
        EXPECT_EQ(GameClient::GetMillisecondSpan(before, after), 1000) << "at " << s;
    }
    // 2147484 * 1000 = 2147484000 passes INT32_MAX and wraps to -2147483296.
    EXPECT_LT(GameClient::MillisecondsFrom(aroundSignedWrap + 1, 0), 0) << "the value is a wrapped 32-bit number";

    const long a = GameClient::GetGameMillisecond();
    const long b = GameClient::GetGameMillisecond();
    EXPECT_GE(GameClient::GetMillisecondSpan(a, b), 0);
    EXPECT_LT(GameClient::GetMillisecondSpan(a, b), 1000);
    // The two clocks are read one after the other, so a second may tick over between them.
    EXPECT_NEAR(static_cast<double>(GameClient::GetGameSecond()), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(Xstring, ConversionsFollowStreamRules) {
    EXPECT_EQ(Xstring::StrToNum<int>(""), 0);
    // Extraction stops at the first character that cannot continue the number and keeps what came
    // before it.
    EXPECT_EQ(Xstring::StrToNum<int>("12ab"), 12);
    EXPECT_EQ(Xstring::StrToNum<int>("ab12"), 0);
    EXPECT_EQ(Xstring::StrToNum<long>("1434000000"), 1434000000L);
    EXPECT_FLOAT_EQ(Xstring::StrToNum<float>("2.5x"), 2.5f);
    // Out of range: the limit on that side, not 0.
    EXPECT_EQ(Xstring::StrToNum<int>("99999999999"), INT_MAX);
    EXPECT_EQ(Xstring::StrToNum<int>("-99999999999"), INT_MIN);
    EXPECT_EQ(Xstring::StrToNum<long>("99999999999999999999"), LONG_MAX);
    // FLT_MAX is about 3.4e38, so 1e39 overflows a float.
    EXPECT_EQ(Xstring::StrToNum<float>("1e39"), FLT_MAX);
    EXPECT_EQ(Xstring::StrToNum<float>("-1e39"), -FLT_MAX);
    EXPECT_EQ(Xstring::NumtoStr<int>(-7), "-7");
    EXPECT_EQ(Xstring::NumtoStr<long>(1434000000L), "1434000000");
    // Streams write bool as a digit unless boolalpha is set.
    EXPECT_EQ(Xstring::NumtoStr<bool>(true), "1");
    EXPECT_EQ(Xstring::NumtoStr<bool>(false), "0");
}

}  // namespace
