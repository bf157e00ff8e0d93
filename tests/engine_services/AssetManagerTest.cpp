// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/platform/AssetManager.h"
#include "engine/platform/FileUtil.h"
#include "engine_services/ServicesTestSupport.h"

namespace {

using eng::AssetManager;
using svc_test::TempDir;
using svc_test::writeFile;

// The resource root belongs to the process-wide FileUtil, so it is saved, pointed at a scratch
// folder and put back for the tests that follow. A second folder holds a file that exists but lies
// outside the root, to show that names cannot reach it.
class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = eng::FileUtil::instance().resourceRoot();
        // The pattern repeats every 251 bytes, and the 3000-byte reads below are no multiple of
        // that, so a piece skipped or read twice shows as a difference. Its values run from 0 to
        // 250, so zero bytes are covered too.
        for (int i = 0; i < 10000; ++i) content_.push_back(static_cast<char>(i * 7 % 251));
        writeFile(root_ / "res/music/c1.mp3", content_);
        writeFile(root_ / "res/music/a0.mp3", "a0");
        writeFile(root_ / "res/music/sub/inner.mp3", "x");
        writeFile(outside_ / "secret.txt", "secret");
        eng::FileUtil::instance().setResourceRoot(root_.path());
    }
    void TearDown() override { eng::FileUtil::instance().setResourceRoot(savedRoot_); }

    TempDir root_, outside_;
    std::string content_;
    std::string savedRoot_;
};

TEST_F(AssetManagerTest, OpenReadsTheWholeAssetInPieces) {
    // Both spellings name the same file: a leading "assets/" stands for the resource root.
    for (const char* name : {"res/music/c1.mp3", "assets/res/music/c1.mp3"}) {
        auto asset = AssetManager::instance().open(name);
        ASSERT_TRUE(asset) << name;
        EXPECT_EQ(asset->length(), static_cast<int64_t>(content_.size()));
        std::string got;
        // Smaller than the asset, so the 10000 bytes take at least four reads.
        char buf[3000];
        int n;
        while ((n = asset->read(buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        // A negative result would end the loop as well; 0 tells the end of the asset from an
        // error.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, content_) << name;
        EXPECT_EQ(asset->remaining(), 0);
    }
    EXPECT_FALSE(AssetManager::instance().open("res/music/none.mp3"));
    EXPECT_FALSE(AssetManager::instance().open("res/music"));   // a directory
}

// A pipe at an asset's name (res/musicsrc.json, res/phonecfg.json) would block a blocking open
// for good, and with it the thread that preloads the notes; a runaway file would be read whole.
TEST_F(AssetManagerTest, PipesAndRunawayFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((root_ / "res/musicsrc.json").c_str(), 0644), 0);
    EXPECT_FALSE(AssetManager::instance().open("res/musicsrc.json"));
    // Growing the file by truncate leaves a hole, so it gets one byte over the limit without that
    // much data being written.
    ASSERT_EQ(::truncate((root_ / "res/music/a0.mp3").c_str(), static_cast<off_t>(eng::kResourceFileLimit) + 1), 0);
    EXPECT_FALSE(AssetManager::instance().open("res/music/a0.mp3"));
}

TEST_F(AssetManagerTest, FileDescriptorCoversTheAssetAndBelongsToTheCaller) {
    auto asset = AssetManager::instance().open("res/music/c1.mp3");
    ASSERT_TRUE(asset);
    // Start at -1, so that the 0 and the length checked below must have been filled in by the
    // call.
    int64_t start = -1, length = -1;
    int fd = asset->openFileDescriptor(&start, &length);
    ASSERT_GE(fd, 0);
    // Both outputs may be null. Each call gives a descriptor of its own, which the caller closes.
    int fd2 = asset->openFileDescriptor(nullptr, nullptr);
    EXPECT_GE(fd2, 0);
    EXPECT_NE(fd, fd2);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, static_cast<int64_t>(content_.size()));
    std::string got(static_cast<size_t>(length), '\0');
    // pread takes its offset explicitly, so the check does not depend on where the descriptor's
    // position stands.
    EXPECT_EQ(::pread(fd, got.data(), got.size(), start), length);
    EXPECT_EQ(got, content_);
    asset.reset();   // the caller's descriptors outlive the asset
    char c;
    EXPECT_EQ(::pread(fd2, &c, 1, 5), 1);
    EXPECT_EQ(c, content_[5]);
    ::close(fd);
    ::close(fd2);
}

TEST_F(AssetManagerTest, NamesLeavingTheRootAreRefused) {
    writeFile(root_ / "res/inside.txt", "in");
    // The scratch folders are siblings, so this path leads from the root to a file that does
    // exist; a refusal cannot be put down to a missing file.
    std::string rel = "../" + std::filesystem::path(outside_.path()).filename().string() + "/secret.txt";
    svc_test::LogCapture logs;
    // The same escape tried directly, behind a folder inside the root, behind "assets/" and as an
    // absolute path, then the root's parent itself.
    for (std::string name : {rel, "res/../" + rel, "assets/" + rel, outside_ / "secret.txt", std::string("..")}) {
        EXPECT_FALSE(AssetManager::instance().open(name)) << name;
    }
    EXPECT_TRUE(logs.contains("asset: refused"));
    // A name inside the root still opens, so the refusals above are not simply everything failing.
    EXPECT_TRUE(AssetManager::instance().open("res/inside.txt"));
    EXPECT_TRUE(AssetManager::instance().listDirectory("res/../..").empty());
}

TEST_F(AssetManagerTest, ListDirectoryGivesSortedFileNames) {
    // c1.mp3 was written first, so the order comes from sorting, and the folder sub beside them is
    // left out.
    const std::vector<std::string> expected{"a0.mp3", "c1.mp3"};
    EXPECT_EQ(AssetManager::instance().listDirectory("res/music"), expected);
    EXPECT_EQ(AssetManager::instance().listDirectory("assets/res/music/"), expected);
    EXPECT_TRUE(AssetManager::instance().listDirectory("res/none").empty());
    EXPECT_TRUE(AssetManager::instance().listDirectory("res/music/c1.mp3").empty());
}

}  // namespace
