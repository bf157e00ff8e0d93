// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The cache client: file names, the write counter, AddInfo and unique tables.
#include <gtest/gtest.h>

#include <regex>

#include "Report/KTrakkClient.h"
#include "ReportFixture.h"

using reporttest::ReportFixture;

namespace {
// Table one has index 7 and table two has index 8. The index starts both the cache file name and
// the record, so the tests tell the tables apart by "7-" and "8-".
const char* kFormat = "one:7 a:int s:string\ntwo:8 b:int\n";
const char* kControl = "[common]\nproduct=66\n[two]\nunique=1\n";
}  // namespace

class ClientTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        install(kFormat, kControl);
        ASSERT_TRUE(client_.Initialize(KTrakkFile::getResPath().c_str()));
    }
    // Clears first because client_ is shared by the writes of a test, so no value of the last
    // record may carry over. When AddInfo fails, WriteCache is not called at all.
    bool write(const char* table, const char* info) {
        client_.Clear();
        client_.SetTableName(table);
        return client_.AddInfo(info) && client_.WriteCache();
    }
    KTrakkClient client_;
};

TEST_F(ClientTest, CacheFileNameCarriesIndexCrcTimeAndCounter) {
    // The counter goes in modulo 1000 and in hex: 1002 gives 2, and 1012 gives 12, written c.
    // Leading zeros are dropped, so 0x0000beef becomes beef.
    EXPECT_EQ(KTrakkClient::MakeCacheFileName(7, 0x1a2b3c4d, 0x5500aabb, 1002), "7-1a2b3c4d-5500aabb-2.ich");
    EXPECT_EQ(KTrakkClient::MakeCacheFileName(7, 0x0000beef, 0x10, 1012), "7-beef-10-c.ich");

    // The counter belongs to the class, not to a client, so earlier tests may have moved it. Only
    // the step from its present value can be checked.
    int before = KTrakkClient::WriteCounter();
    ASSERT_TRUE(write("one", "a=5&s=hi"));
    EXPECT_EQ(KTrakkClient::WriteCounter(), before + 1);
    auto files = cacheFiles();
    ASSERT_EQ(files.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(files[0], m, std::regex("7-([0-9a-f]+)-([0-9a-f]+)-([0-9a-f]+)\\.ich")))
        << files[0];
    std::string content = reporttest::readFile(cacheDir() + files[0]);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(client_.GetStream()), client_.GetSize()));
    EXPECT_EQ(std::stoul(m[1].str(), nullptr, 16), CRC32(0, content.data(), content.size()));
    EXPECT_EQ(std::stoi(m[3].str(), nullptr, 16), (before + 1) % 1000);
}

TEST_F(ClientTest, AddInfoSplitsTrimsAndStopsAtAPieceWithoutEquals) {
    KTrakkClient c;
    ASSERT_TRUE(c.Initialize(KTrakkFile::getResPath().c_str()));
    c.SetTableName("one");
    ASSERT_TRUE(c.AddInfo("a=1&&s = x y"));
    // The record is 11 bytes: 2 for the index, 4 for a, 2 for the text length and 3 for "x y". So
    // a starts at offset 2 and the text at offset 8.
    ASSERT_TRUE(c.Serialize());
    // index 7, a=1, s="x y" scrambled
    ASSERT_EQ(c.GetSize(), 2 + 4 + 2 + 3);
    EXPECT_EQ(c.GetStream()[2], 1);
    EXPECT_EQ(c.GetStream()[8] ^ kTrakkStringKey, 'x');
    EXPECT_EQ(c.GetStream()[9] ^ kTrakkStringKey, ' ');

    c.Clear();
    c.SetTableName("one");
    // Pieces are added from left to right. By the time "oops" ends the call, a is already in, but
    // s=2 is never reached.
    EXPECT_FALSE(c.AddInfo("a=1&oops&s=2"));
    EXPECT_FALSE(c.WriteCache()) << "s never got added, so the record is incomplete";
    EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(ClientTest, UniqueTableKeepsOnlyTheNewestRecord) {
    ASSERT_TRUE(write("one", "a=1&s=x"));
    ASSERT_TRUE(write("two", "b=1"));
    ASSERT_TRUE(write("two", "b=2"));
    ASSERT_TRUE(write("one", "a=2&s=y"));
    auto files = cacheFiles();
    int ones = 0, twos = 0;
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test.
    for (const auto& f : files) (f.rfind("7-", 0) == 0 ? ones : twos)++;
    EXPECT_EQ(ones, 2);
    ASSERT_EQ(twos, 1);
    for (const auto& f : files) {
        if (f.rfind("8-", 0) == 0) {
            // Byte 2 is the low byte of b, right after the index, so the value 2 shows that the
            // second record survived.
            EXPECT_EQ(static_cast<uint8_t>(reporttest::readFile(cacheDir() + f)[2]), 2);
        }
    }
}

TEST_F(ClientTest, UndeclaredTableAndZeroProductWriteNothing) {
    EXPECT_FALSE(write("nosuch", "a=1"));
    install(kFormat, "[common]\nproduct=0\n");
    reporttest::resetReporting();
    KTrakkClient off;
    EXPECT_FALSE(off.Initialize(KTrakkFile::getResPath().c_str()));
    off.SetTableName("two");
    off.AddInfo("b=1");
    EXPECT_FALSE(off.WriteCache());
    EXPECT_TRUE(cacheFiles().empty());
}
