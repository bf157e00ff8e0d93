// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/platform/StaticMethods.h"

namespace {

using eng::StaticArg;
using eng::StaticMethods;
using eng::StaticResult;

// Exercises the table that maps a class, method name and signature to a C++ callable: lookup and
// argument passing, conversion of one result to string, int or bool, and calls made from inside a
// method or from several threads. The table is a single shared instance, so the fixture empties it
// around each test, and each test registers its methods before calling them.
const std::string kCls = "com/brelom/util/NativeUtil";

class StaticMethodsTest : public ::testing::Test {
protected:
    void SetUp() override { StaticMethods::instance().unregisterAll(); }
    // Some registered lambdas hold references to a test's locals, so they must not stay registered
    // once the test body has returned.
    void TearDown() override { StaticMethods::instance().unregisterAll(); }
};

TEST_F(StaticMethodsTest, FoundMethodGetsItsArgumentsMissingOneIsNotCalled) {
    auto& sm = StaticMethods::instance();
    std::vector<StaticArg> received;
    int calls = 0;
    sm.registerMethod(kCls, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                      [&](const std::vector<StaticArg>& args) -> StaticResult {
                          ++calls;
                          received = args;
                          return {};
                      });
    EXPECT_TRUE(sm.has(kCls, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V"));
    EXPECT_TRUE(sm.callVoid(kCls, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                            {std::string("event"), std::string("k=v"), true}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, (std::vector<StaticArg>{std::string("event"), std::string("k=v"), true}));

    // Class, name and signature all count.
    bool found = true;
    EXPECT_FALSE(sm.callVoid(kCls, "reportData", "(Ljava/lang/String;)V"));
    // A miss returns the type's default, so only `found` tells it from a real empty or zero
    // result. It starts as true to prove that the call itself clears it.
    EXPECT_EQ(sm.callString("com/other/Util", "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V", {}, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(sm.callInt(kCls, "getSdkVer", "()I", {}, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_FALSE(sm.callBool(kCls, "isThere", "()Z"));
    EXPECT_EQ(calls, 1);
}

TEST_F(StaticMethodsTest, ResultsConvertToTheAskedType) {
    auto& sm = StaticMethods::instance();
    // Every method shares one signature, so the same result can be asked for as each type. `r` is
    // captured by value because the lambda outlives this call.
    auto returning = [&](const char* name, StaticResult r) {
        sm.registerMethod(kCls, name, "()X", [r](const std::vector<StaticArg>&) { return r; });
    };
    returning("text", std::string("23 apples"));
    returning("word", std::string("true"));
    returning("int", -7);
    returning("yes", true);
    returning("none", std::monostate{});
    // C3 opens a two-byte sequence but "(" cannot continue it, and FF is never valid UTF-8, so two
    // replacements are expected with "(" kept between them.
    returning("bad", std::string("ok\xC3(\xFF"));

    // The flag does not simply follow the number: "true" reads as 0 yet counts as true.
    struct Case { const char* name; std::string text; int number; bool flag; } cases[] = {
        {"text", "23 apples", 23, true},
        {"word", "true", 0, true},
        {"int", "-7", -7, true},
        {"yes", "true", 1, true},
        {"none", "", 0, false},
        // Malformed UTF-8 comes out as replacement characters, never raw bytes.
        {"bad", "ok\xEF\xBF\xBD(\xEF\xBF\xBD", 0, false},
    };
    for (const auto& c : cases) {
        bool found = false;
        EXPECT_EQ(sm.callString(kCls, c.name, "()X", {}, &found), c.text) << c.name;
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(sm.callInt(kCls, c.name, "()X"), c.number) << c.name;
        EXPECT_EQ(sm.callBool(kCls, c.name, "()X"), c.flag) << c.name;
    }
    // Valid multi-byte text passes unchanged.
    returning("cjk", std::string("\xE4\xB8\xAD\xF0\x9F\x8E\xB9"));
    EXPECT_EQ(sm.callString(kCls, "cjk", "()X"), "\xE4\xB8\xAD\xF0\x9F\x8E\xB9");
}

TEST_F(StaticMethodsTest, MethodsMayCallBackIntoTheFacilityAndAnyThreadMayCall) {
    auto& sm = StaticMethods::instance();
    // A method that registers another and calls it: deadlocks if the lock were held over calls.
    sm.registerMethod(kCls, "outer", "()I", [&sm](const std::vector<StaticArg>&) -> StaticResult {
        sm.registerMethod(kCls, "inner", "()I", [](const std::vector<StaticArg>&) -> StaticResult { return 41; });
        return sm.callInt(kCls, "inner", "()I") + 1;
    });
    EXPECT_EQ(sm.callInt(kCls, "outer", "()I"), 42);

    sm.registerMethod(kCls, "echo", "(I)I", [](const std::vector<StaticArg>& a) -> StaticResult {
        // No caller sends a negative number, so -1 exposes a lost argument.
        return a.empty() ? -1 : std::get<int>(a[0]);
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has its own range, such as 2000 to 2499 for t = 2, so an answer
                // meant for another thread counts as wrong.
                if (sm.callInt(kCls, "echo", "(I)I", {t * 1000 + i}) != t * 1000 + i) ++wrong;
                if (t == 0 && i % 50 == 0)   // replacing a method while others call it
                    sm.registerMethod(kCls, "echo", "(I)I", [](const std::vector<StaticArg>& a) -> StaticResult {
                        return a.empty() ? -1 : std::get<int>(a[0]);
                    });
            }
        });
    // Joining comes before `wrong` is read, and destroying a joinable thread would terminate the
    // process.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
