// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "engine/platform/FileUtil.h"
#include "engine_services/ServicesTestSupport.h"

namespace {

using eng::FileUtil;
using svc_test::TempDir;
using svc_test::writeFile;

// FileUtil is one object for the whole process, so its root and search paths are saved, cleared
// and put back around each test. The name x.txt exists in four places with different contents,
// which lets a test tell by the path or the text which place was searched first.
class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fu = FileUtil::instance();
        savedRoot_ = fu.resourceRoot();
        savedPaths_ = fu.searchPaths();
        fu.clearSearchPaths();
        // Given with a trailing separator on purpose; a test checks that it is dropped.
        fu.setResourceRoot(root_.path() + "/");
        writeFile(root_ / "a/x.txt", "a-x");
        writeFile(root_ / "b/x.txt", "b-x");
        writeFile(root_ / "b/y.txt", "b-y");
        writeFile(root_ / "x.txt", "root-x");
        writeFile(root_ / "z.txt", "root-z");
        writeFile(elsewhere_ / "x.txt", "elsewhere-x");
    }
    void TearDown() override {
        auto& fu = FileUtil::instance();
        fu.clearSearchPaths();
        fu.setResourceRoot(savedRoot_);
        // Added back in the saved order, because the order decides which folder wins when several
        // hold the same name.
        for (const auto& p : savedPaths_) fu.addSearchPath(p);
    }

    TempDir root_, elsewhere_;
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(FileUtilTest, SearchPathsAreTriedInOrderThenTheRoot) {
    auto& fu = FileUtil::instance();
    EXPECT_EQ(fu.resourceRoot(), root_.path());   // trailing separator dropped
    // A relative folder is taken from the resource root and an absolute one as it stands. Both are
    // stored absolute with a trailing separator, so "a" and "a/" come to the same entry.
    fu.addSearchPath("a");
    fu.addSearchPath(root_ / "b");
    fu.addSearchPath("a/");   // the same folder again: ignored
    EXPECT_EQ(fu.searchPaths(), (std::vector<std::string>{root_ / "a/", root_ / "b/"}));

    // An empty expected path means not found. The file y.txt is found through b, yet
    // "assets/y.txt" is not, because that prefix looks in the root alone.
    struct Case { const char* name; std::string expected; } cases[] = {
        {"x.txt", root_ / "a/x.txt"},
        {"y.txt", root_ / "b/y.txt"},
        {"z.txt", root_ / "z.txt"},
        {"assets/x.txt", root_ / "x.txt"},   // the resource root itself, search paths skipped
        {"assets/y.txt", ""},
        {"missing.txt", ""},
        {"", ""},
        {"a", ""},   // a directory is no file
    };
    for (const auto& c : cases) EXPECT_EQ(fu.fullPathForFilename(c.name), c.expected) << c.name;

    // Cleared before the folders are added the other way round: a folder already present is
    // ignored when added again, so the old order would stay. With b first, the same name now gives
    // b's file.
    fu.clearSearchPaths();
    fu.addSearchPath(root_ / "b");
    fu.addSearchPath("a");
    EXPECT_EQ(fu.fullPathForFilename("x.txt"), root_ / "b/x.txt");
    EXPECT_EQ(fu.getStringFromFile("x.txt"), "b-x");

    // An absolute name is taken as it is.
    EXPECT_EQ(fu.fullPathForFilename(elsewhere_ / "x.txt"), elsewhere_ / "x.txt");
    EXPECT_TRUE(FileUtil::isAbsolutePath("/x"));
    EXPECT_FALSE(FileUtil::isAbsolutePath("res/x"));
    EXPECT_FALSE(FileUtil::isAbsolutePath(""));
}

// A folder's listing answers "does dir/NAME exist" as a lookup of that name would.
TEST_F(FileUtilTest, FilesInAFolderAreThoseALookupWouldFind) {
    auto& fu = FileUtil::instance();
    writeFile(root_ / "a/pics/one.png", "1");
    writeFile(root_ / "b/pics/one.png", "1 again");
    writeFile(root_ / "b/pics/two.png", "2");
    writeFile(root_ / "pics/three.png", "3");
    writeFile(root_ / "pics/deeper/four.png", "4");   // in a subfolder: not listed
    writeFile(elsewhere_ / "pics/five.png", "5");     // no search path reaches it
    fu.addSearchPath("a");
    fu.addSearchPath(root_ / "b");
    const std::vector<std::string> listed = fu.filesInFolder("pics");
    // The name one.png is in both a and b but is listed once, and the root's own pics folder
    // counts as well as the search paths.
    EXPECT_EQ(listed, (std::vector<std::string>{"one.png", "three.png", "two.png"}));
    // The binary search needs the sorted list that the line above has just checked. The names
    // include a subfolder, a file inside it and a file out of reach, for which both answers must
    // be no.
    for (const char* name : {"one.png", "two.png", "three.png", "deeper", "four.png", "five.png"})
        EXPECT_EQ(fu.isFileExist(std::string("pics/") + name), std::binary_search(listed.begin(), listed.end(), name))
            << name;
    EXPECT_TRUE(fu.filesInFolder("nowhere").empty());
    EXPECT_TRUE(fu.filesInFolder("x.txt").empty()) << "a file is no folder";
}

TEST_F(FileUtilTest, WholeFileReads) {
    auto& fu = FileUtil::instance();
    // The length is given because the literal starts with a zero byte, where a plain C string
    // would end. The line-ending bytes would show any text conversion.
    std::string binary("\0\xff\r\n\x1a", 5);
    writeFile(root_ / "res/bin.dat", binary);
    // Filled beforehand, so the read must replace what is there and not append to it.
    std::vector<uint8_t> data{1, 2, 3};
    ASSERT_TRUE(fu.getFileData("assets/res/bin.dat", data, "r"));
    EXPECT_EQ(std::string(data.begin(), data.end()), binary);
    EXPECT_FALSE(fu.getFileData("res/none.dat", data));
    // The vector still held the five bytes of the read before, so a failed read has to empty it.
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(fu.getStringFromFile("res/none.dat"), "");
    EXPECT_TRUE(fu.isFileExist("res/bin.dat"));
    // A resource beyond its limit (a sparse sprite sheet of gigabytes) is refused, not read.
    EXPECT_FALSE(fu.getFileData("res/bin.dat", data, size_t{4}));
    // Five bytes against a limit of four: the file is refused as a whole and not cut to its first
    // four.
    EXPECT_TRUE(data.empty());
    writeFile(root_ / "res/huge.plist", "");
    // A hole of 3 GiB, which takes hardly any disk space. The shift is done in off_t because 3 <<
    // 30 does not fit an int.
    ASSERT_EQ(::truncate((root_ / "res/huge.plist").c_str(), off_t{3} << 30), 0);
    EXPECT_EQ(fu.getStringFromFile("res/huge.plist"), "");
}

TEST_F(FileUtilTest, WritablePathEndsInASeparatorAndExists) {
    auto& fu = FileUtil::instance();
    TempDir home;
    // Neither folder exists yet, so setting the path has to create both levels.
    fu.setWritablePath(home / "deep/er");
    EXPECT_EQ(fu.getWritablePath(), home / "deep/er/");
    EXPECT_TRUE(std::filesystem::is_directory(home / "deep/er"));
    fu.setWritablePath(home.path() + "/");
    // A separator already there is not doubled.
    EXPECT_EQ(fu.getWritablePath(), home.path() + "/");
    EXPECT_EQ(fu.getCachePath(), home.path() + "/cache/") << "a home of its own keeps its cache inside";
    EXPECT_TRUE(FileUtil::createDirectory(home / "p/q/r"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "p/q/r"));
}

TEST(FileUtilPaths, UserDataDirFollowsXdgThenHome) {
    // Returns a copy, since a later setenv may invalidate the pointer that getenv gives, and keeps
    // a variable that is unset apart from one that is empty.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        // A variable that did not exist before is removed again rather than left set to an empty
        // string, which other code could take for a value.
        if (v) ::setenv(name, v->c_str(), 1); else ::unsetenv(name);
    };
    // Read before the first setenv below, so that what is put back is the real environment.
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME"), cache = saved("XDG_CACHE_HOME");
    ::setenv("HOME", "/home/player", 1);
    // The note cache is a cache: under XDG's cache directory, not among the player's data.
    ::setenv("XDG_CACHE_HOME", "/cache/xdg", 1);
    EXPECT_EQ(eng::defaultUserCacheDir(), "/cache/xdg/noteblitz");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    // A relative XDG value is ignored and the folder under HOME is used instead.
    EXPECT_EQ(eng::defaultUserCacheDir(), "/home/player/.cache/noteblitz");
    restore("XDG_CACHE_HOME", cache);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(eng::defaultUserDataDir(), "/data/xdg/noteblitz");
    ::setenv("XDG_DATA_HOME", "relative/xdg", 1);   // not absolute: ignored
    EXPECT_EQ(eng::defaultUserDataDir(), "/home/player/.local/share/noteblitz");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(eng::defaultUserDataDir(), "/home/player/.local/share/noteblitz");
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);

    // Separators at the seam merge into one, and an empty first part adds none, so "b" stays
    // relative.
    EXPECT_EQ(eng::joinPath("a/", "/b"), "a/b");
    EXPECT_EQ(eng::joinPath("a", "b"), "a/b");
    EXPECT_EQ(eng::joinPath("", "b"), "b");
}

}  // namespace

namespace {

// Files from outside the package: only a regular file within its limit is read, and nothing
// may block (a FIFO) or run away (a link to /dev/zero).
TEST(ReadRegularFile, RefusesWhatIsNoSmallRegularFile) {
    TempDir dir;
    // With the limit of 5 used below, this file fits exactly and the next one, with 6 bytes, is
    // the smallest that does not.
    writeFile(dir / "small", "12345");
    writeFile(dir / "big", "123456");
    std::filesystem::create_symlink(dir / "small", dir / "link-to-small");
    // The link is followed to a device that never ends, so what it leads to must be checked before
    // any reading.
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    using S = eng::FileReadStatus;
    struct Case {
        const char* name;
        S status;
        const char* says;
    } cases[] = {
        {"small", S::Ok, ""},
        {"link-to-small", S::Ok, ""},
        {"big", S::TooLarge, "at most 5"},
        {"zero", S::NotRegular, "a device"},
        {"folder", S::NotRegular, "a directory"},
        {"fifo", S::NotRegular, "a pipe"},
        {"missing", S::Missing, "does not exist"},
    };
    for (const Case& c : cases) {
        // Starts out filled, so a refused file must clear the output and not leave old content for
        // the caller to mistake for the file's.
        std::string out = "stale", error;
        EXPECT_EQ(eng::readRegularFile(dir / c.name, 5, out, &error), c.status) << c.name;
        EXPECT_EQ(out, c.status == S::Ok ? "12345" : "") << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        if (c.status != S::Ok) {
            EXPECT_NE(error.find(dir / c.name), std::string::npos) << c.name << ": names the file";
        }
    }
}


// The bounded read's contract over many sizes around its limit and its 64 KB read buffer:
// whole content when the file fits, nothing and TooLarge when it does not, never a partial read.
TEST(ReadRegularFile, ReadsExactlyTheFilesWithinTheLimitWhateverTheirSize) {
    TempDir dir;
    // A fixed seed, so that a failing size comes back on the next run.
    std::mt19937 random(20270103);
    const size_t edges[] = {0, 1, 65535, 65536, 65537, 131072, 200000};
    for (int k = 0; k < 60; ++k) {
        // The first seven rounds take the listed edges, the others a random size below 300000.
        const size_t size = k < 7 ? edges[k] : random() % 300000;
        // The limit is in turn the exact size, one byte less, and random. So round 3 reads 65536
        // bytes with a limit of 65536 and succeeds, while round 4 has 65537 bytes against 65536
        // and must be refused. Size 0 keeps limit 0, as one less would wrap round to a huge
        // number.
        const size_t limit = k % 3 == 0 ? size : k % 3 == 1 ? (size == 0 ? 0 : size - 1) : random() % 300000;
        std::string content(size, '\0');
        for (char& ch : content) ch = static_cast<char>(random());
        writeFile(dir / "f", content);
        std::string out = "stale", error;
        const eng::FileReadStatus status = eng::readRegularFile(dir / "f", limit, out, &error);
        const bool fits = size <= limit;
        EXPECT_EQ(status, fits ? eng::FileReadStatus::Ok : eng::FileReadStatus::TooLarge)
            << "size " << size << " limit " << limit;
        // Checks both directions. An empty file fits any limit, so an output emptied by a refusal
        // cannot be mistaken for matching content.
        EXPECT_EQ(out == content, fits) << "size " << size << " limit " << limit;
        if (!fits) {
            EXPECT_TRUE(out.empty()) << "size " << size << " limit " << limit;
        }
    }
}

// Every way the write can fail must leave what was there before exactly as it was, and no
// temporary file behind.
TEST(WriteFileDurably, ReplacesTheFileOrLeavesItWhole) {
    using Step = eng::DurableWriteStep;
    TempDir dir;
    // Well over the 1024-byte limit set below, so that the write is bound to stop part-way.
    const std::string big(64 * 1024, 'n');
    struct Case {
        const char* name;
        std::string target;   // relative to the scratch directory
        bool fsizeLimit;      // as if the disk filled up part-way
        Step failed;
        const char* says;
    };
    // The failing rows stop at different steps: creating the temporary file, writing it, and
    // renaming it over the target. The last is reached with the content already written, so the
    // cleanup matters most there.
    const Case cases[] = {
        {"replaces", "file", false, Step::None, ""},
        {"new file", "fresh", false, Step::None, ""},
        {"disk full", "file", true, Step::Write, "cannot write"},
        {"no directory", "missing/file", false, Step::Create, "cannot create"},
        {"target is a folder", "folder", false, Step::Rename, "cannot rename"},
    };
    for (const Case& c : cases) {
        // Written afresh for each row, because the first one replaces it.
        writeFile(dir / "file", "old");
        writeFile(dir / "folder/inside", "kept");
        const std::string target = dir / c.target;
        std::string error = "stale";
        // Starts at a step that no row expects, so the call must set it, to None on success as
        // well.
        Step failed = Step::Close;
        bool ok;
        if (c.fsizeLimit) {
            struct rlimit saved {};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
            struct rlimit tiny = saved;
            // Just the soft limit is lowered, since an unprivileged process could not raise the
            // hard one again.
            tiny.rlim_cur = 1024;
            // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored,
            // it turns into a failed write that the function can report. It is therefore set
            // before the limit and put back after the limit is lifted.
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
            ok = eng::writeFileDurably(target, big.data(), big.size(), error, 0644, &failed);
            // Lifted before any check runs, because it applies to every file the process writes,
            // including a test log.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            ok = eng::writeFileDurably(target, big.data(), big.size(), error, 0644, &failed);
        }
        EXPECT_EQ(ok, c.failed == Step::None) << c.name << ": " << error;
        EXPECT_EQ(failed, c.failed) << c.name;
        if (ok) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(svc_test::readFile(target), big) << c.name;
        } else {
            // Searching backwards from position 0 can match just at the start, so this tests for a
            // prefix.
            EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.name << ": " << error;
            EXPECT_NE(error.find(": "), std::string::npos) << c.name << ": gives the reason: " << error;
            EXPECT_NE(error.find(dir.path()), std::string::npos) << c.name << ": " << error;
        }
        // The new-file row succeeds too but has another target, so "file" changes in the first row
        // alone.
        EXPECT_EQ(svc_test::readFile(dir / "file"), c.failed == Step::None && c.target == "file" ? big : "old") << c.name;
        EXPECT_EQ(svc_test::readFile(dir / "folder/inside"), "kept") << c.name;
        // Goes into subfolders as well, so a leftover is found wherever under the scratch folder
        // it was put.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << c.name << ": left behind " << entry.path();
        }
        // Put back to absent for the next row; removing a file that is not there is no error.
        std::filesystem::remove(dir / "fresh");
    }
}

// Writers of the same file at once must each finish whole: the last rename wins, none
// clobbers another's temporary.
TEST(WriteFileDurably, ConcurrentWritersOfOneFileDoNotClash) {
    TempDir dir;
    const std::string target = dir / "shared";
    std::vector<std::string> contents;
    // Four contents of one repeated letter each, so a file mixed from two writers would equal none
    // of them.
    for (char c : std::string("abcd")) contents.emplace_back(32 * 1024, c);
    std::vector<std::thread> writers;
    // Failures are counted and checked after the join, which keeps test assertions out of the
    // threads.
    std::atomic<int> failures{0};
    for (const std::string& content : contents) {
        // Each thread has its own copy of the content. The target and the counter are shared by
        // reference, which holds because the threads are joined before those go out of scope.
        writers.emplace_back([&, content] {
            for (int i = 0; i < 20; ++i) {
                std::string error;
                if (!eng::writeFileDurably(target, content.data(), content.size(), error)) ++failures;
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string final = svc_test::readFile(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), final), contents.end()) << "a whole content, not a mix";
    // The target is the one entry left after 80 writes, so each temporary file was renamed or
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
