// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "engine/platform/FileUtil.h"
#include "engine/storage/Settings.h"
#include "engine_services/ServicesTestSupport.h"

namespace {

using eng::Settings;
using svc_test::LogCapture;
using svc_test::readFile;
using svc_test::TempDir;
using svc_test::writeFile;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "settings.json";
        Settings::instance().openFile(path_);
    }
    void TearDown() override { Settings::instance().openFile(dir_ / "after-test.json"); }

    TempDir dir_;
    std::string path_;
};

// The writer thread writes what the store holds when it takes it: a run of flushSoon calls
// ends with the last values on disk, and neither an older background write nor the switch to
// another file can put older values over newer ones.
TEST_F(SettingsTest, BackgroundFlushesEndWithTheNewestValuesOnDisk) {
    auto& s = Settings::instance();
    for (int i = 1; i <= 50; ++i) {
        s.setInt("stars", i);
        s.flushSoon();
    }
    s.waitForWrites();
    EXPECT_NE(readFile(path_).find("\"stars\":50"), std::string::npos) << readFile(path_);

    // A synchronous flush while background ones may still be pending or running.
    s.setInt("stars", 60);
    s.flushSoon();
    s.setInt("stars", 61);
    ASSERT_TRUE(s.flush());
    s.waitForWrites();
    EXPECT_NE(readFile(path_).find("\"stars\":61"), std::string::npos) << readFile(path_);

    // A pending write goes to the file it was asked for, before another file is opened.
    s.setInt("stars", 70);
    s.flushSoon();
    s.openFile(path_);
    EXPECT_EQ(s.getInt("stars"), 70);
}

// A commit like a browser page's: IndexedDB's write-back runs on the page's main thread, so a
// commit another thread asks for ends only once that thread has returned to the browser. Here
// the test's thread is that thread, and "returning" is `pump()`.
class PumpedCommit {
public:
    PumpedCommit() {
        commitThread_ = std::this_thread::get_id();
        eng::setDurableCommitHook(&commit);
        eng::setDurableCommitThread([] { return std::this_thread::get_id() == commitThread_; });
    }
    ~PumpedCommit() {
        pump();
        Settings::instance().openFile("");   // waits for the writer, then leaves these files
        eng::setDurableCommitThread(nullptr);
        eng::setDurableCommitHook(nullptr);
    }
    static void waitForCommitInFlight() {
        std::unique_lock<std::mutex> lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [] { return inFlight_; }));
    }
    static void pump() {
        std::lock_guard<std::mutex> lock(mutex_);
        pumped_ = true;
        changed_.notify_all();
    }
    static bool gaveUp() {
        std::lock_guard<std::mutex> lock(mutex_);
        return gaveUp_;
    }

private:
    static bool commit(const std::string&, std::string& error) {
        if (std::this_thread::get_id() == commitThread_) return true;   // it starts its sync and goes on
        std::unique_lock<std::mutex> lock(mutex_);
        inFlight_ = true;
        changed_.notify_all();
        if (changed_.wait_for(lock, std::chrono::seconds(5), [] { return pumped_; })) return true;
        gaveUp_ = true;
        error = "the commit's thread never ran it";
        return false;
    }
    static inline std::thread::id commitThread_;
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool inFlight_ = false, pumped_ = false, gaveUp_ = false;
};

// A preference saved on the page's main thread while the writer's commit is in flight: a
// write of its own there would wait for that commit, which waits for this thread.
TEST_F(SettingsTest, OnTheThreadACommitNeedsNoSaveWaitsForACommitInFlight) {
    auto& s = Settings::instance();
    PumpedCommit commits;
    s.setInt("stars", 1);
    s.flushSoon();
    PumpedCommit::waitForCommitInFlight();

    s.setInt("stars", 2);
    EXPECT_TRUE(s.flush());
    s.setInt("stars", 3);
    EXPECT_EQ(s.flushAndWait(std::chrono::seconds(30)), Settings::SaveResult::Saved);
    EXPECT_FALSE(PumpedCommit::gaveUp()) << "the saves above waited for the commit in flight";

    PumpedCommit::pump();   // back to the browser: the commits run
    eng::setDurableCommitThread(nullptr);
    s.waitForWrites();
    EXPECT_FALSE(PumpedCommit::gaveUp());
    EXPECT_NE(readFile(path_).find("\"stars\":3"), std::string::npos) << readFile(path_);
}

TEST_F(SettingsTest, EveryTypeSurvivesFlushAndReload) {
    auto& s = Settings::instance();
    const std::string text("quote\" back\\slash\nnew line \xE4\xB8\xAD\xE6\x96\x87 nul\0end", 42);
    s.setBool("yes", true);
    s.setBool("no", false);
    s.setInt("max", INT_MAX);
    s.setInt("min", INT_MIN);
    s.setFloat("tenth", 0.1f);
    s.setFloat("whole", 3.0f);
    s.setFloat("tiny", -1.5e-30f);
    s.setString("text", text);
    s.setString("empty", "");
    ASSERT_TRUE(s.flush());

    s.openFile(path_);
    EXPECT_TRUE(s.getBool("yes"));
    EXPECT_FALSE(s.getBool("no", true));
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getFloat("tenth"), 0.1f);
    EXPECT_EQ(s.getFloat("whole"), 3.0f);
    EXPECT_EQ(s.getFloat("tiny"), -1.5e-30f);
    EXPECT_EQ(s.getString("text"), text);
    EXPECT_TRUE(s.hasKey("empty"));
    EXPECT_EQ(s.getString("empty", "default"), "");

    // The file keeps each value's type: a whole float must not come back as an integer.
    rapidjson::Document doc;
    doc.Parse(readFile(path_).c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_TRUE(doc["whole"].IsDouble());
    EXPECT_TRUE(doc["max"].IsInt());
    EXPECT_TRUE(doc["no"].IsBool());
}

TEST_F(SettingsTest, MissingKeysGiveDefaultsAndOtherTypesConvert) {
    auto& s = Settings::instance();
    EXPECT_EQ(s.getInt("CurCoin", 5), 5);
    EXPECT_EQ(s.getString("CurRecord"), "");
    EXPECT_EQ(s.getFloat("lightopacity", 0.75f), 0.75f);
    EXPECT_TRUE(s.getBool("missing", true));
    EXPECT_FALSE(s.hasKey("CurCoin"));

    s.setInt("i", 7);
    s.setFloat("f", 2.75f);
    s.setBool("b", true);
    s.setString("num", "12.5abc");
    s.setString("word", "abc");
    EXPECT_EQ(s.getFloat("i"), 7.0f);
    EXPECT_EQ(s.getString("i"), "7");
    EXPECT_EQ(s.getInt("f"), 2);
    EXPECT_EQ(s.getString("f"), "2.75");
    EXPECT_EQ(s.getInt("b"), 1);
    EXPECT_EQ(s.getString("b"), "true");
    EXPECT_EQ(s.getInt("num"), 12);
    EXPECT_EQ(s.getFloat("num"), 12.5f);
    EXPECT_EQ(s.getInt("word", -1), -1);
    s.setString("beyond float", "1e300");
    EXPECT_EQ(s.getFloat("beyond float"), std::numeric_limits<float>::infinity()) << "as a float overflows";
    EXPECT_TRUE(s.getBool("word", true));

    s.setInt("i", 8);   // a set replaces, also across types
    s.setString("f", "x");
    EXPECT_EQ(s.getInt("i"), 8);
    EXPECT_EQ(s.getString("f"), "x");
    s.removeKey("i");
    EXPECT_EQ(s.getInt("i", 99), 99);
}

TEST_F(SettingsTest, UnparsableFileIsMovedAsideWithALogLine) {
    const char* cases[] = {"{\"CurCoin\": 5, ", "", "[1, 2]", "\x01\x02garbage"};
    for (const char* content : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        writeFile(path, content);
        LogCapture logs;
        Settings::instance().openFile(path);
        EXPECT_EQ(Settings::instance().getInt("CurCoin", -1), -1) << content;
        EXPECT_TRUE(logs.contains("moved aside")) << content;

        std::vector<std::string> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("settings.json.bad-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u) << content;
        EXPECT_EQ(readFile(aside[0]), content);
        EXPECT_FALSE(std::filesystem::exists(path));

        // The store goes on working on a fresh file.
        Settings::instance().setInt("CurCoin", 6);
        ASSERT_TRUE(Settings::instance().flush());
        Settings::instance().openFile(path);
        EXPECT_EQ(Settings::instance().getInt("CurCoin"), 6);
    }
}

// One value that cannot be read costs that key only, not the player's whole progress.
TEST_F(SettingsTest, UnreadableValueFallsBackToItsDefaultAndTheRestIsKept) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        std::string value;   // of "GameTimes"
    } cases[] = {
        {"below double's range", "-1e400"},
        {"above double's range", "1e99999"},
        {"a huge integer", "1" + std::string(400, '0')},
        {"nested thousands deep", deep},
        {"out of range inside an array", "[1, 1e400, 2]"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        const std::string text = "{\"CurCoin\": 7, \"GameTimes\": " + c.value + ", \"CurStar\": \"3*1e400*\"}";
        writeFile(path, text);
        LogCapture logs;
        Settings::instance().openFile(path);
        EXPECT_EQ(Settings::instance().getInt("GameTimes", 11), 11) << c.name;
        EXPECT_EQ(Settings::instance().getInt("CurCoin"), 7) << c.name;
        EXPECT_EQ(Settings::instance().getString("CurStar"), "3*1e400*") << c.name << ": text is never touched";
        EXPECT_TRUE(logs.contains("\"GameTimes\"")) << c.name << ": the log names the key";
        EXPECT_FALSE(logs.contains("moved aside")) << c.name;
        EXPECT_EQ(readFile(path), text) << c.name << ": the file stays until the next flush";
    }
}

// Numbers written by hand in forms the store never writes still read as their value.
TEST_F(SettingsTest, NumbersInEveryJsonFormReadAsTheirValue) {
    writeFile(path_, R"({"zeroExp": 0e40, "negZeroExp": -0e40, "tenth": 1.0000000149011612e-1, "big": 3e38,
                         "frac": 0.30000001192092896, "tiny": 1e-45})");
    auto& s = Settings::instance();
    s.openFile(path_);
    struct Case {
        const char* key;
        float value;
    } cases[] = {{"zeroExp", 0.0f}, {"negZeroExp", 0.0f}, {"tenth", 0.1f}, {"big", 3e38f}, {"frac", 0.3f},
                 {"tiny", 1e-45f}};
    for (const Case& c : cases) EXPECT_EQ(s.getFloat(c.key, -1.0f), c.value) << c.key;
}

// Whatever sits at the settings path must not hang, exhaust memory or crash the start-up; it
// is moved aside and the game starts afresh.
TEST_F(SettingsTest, FileThatIsNoSmallRegularFileIsMovedAside) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"over 1 MB", [](const std::string& p) { writeFile(p, "{\"k\": \"" + std::string(eng::kSettingsFileLimit, 'x') + "\"}"); }},
        {"nested 300000 deep", [](const std::string& p) { writeFile(p, std::string(300000, '[')); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        c.make(path);
        LogCapture logs;
        Settings::instance().openFile(path);
        EXPECT_EQ(Settings::instance().getInt("CurCoin", -1), -1) << c.name;
        EXPECT_TRUE(logs.contains("moved aside")) << c.name;
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path, ec))) << c.name;
        Settings::instance().setInt("CurCoin", 6);
        ASSERT_TRUE(Settings::instance().flush()) << c.name;
        Settings::instance().openFile(path);
        EXPECT_EQ(Settings::instance().getInt("CurCoin"), 6) << c.name;
    }
}

// A damaged store costs nothing while its last good copy is whole: the progress comes back
// from the copy, and the error line names both files. Only two bad files mean a fresh start.
TEST_F(SettingsTest, DamagedFileIsRestoredFromItsLastGoodCopy) {
    struct Case {
        const char* name;
        bool damageBackup;
        int expected;   // CurRecord after the load, -1: the default
    } cases[] = {{"copy whole", false, 299}, {"copy damaged too", true, -1}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        auto& s = Settings::instance();
        s.openFile(path);
        s.setInt("CurRecord", 299);
        ASSERT_TRUE(s.flush()) << c.name;
        ASSERT_TRUE(std::filesystem::exists(Settings::backupPath(path))) << c.name;
        writeFile(path, "{\"CurRecord\": 2");   // cut short by something outside the game
        if (c.damageBackup) writeFile(Settings::backupPath(path), "");
        LogCapture logs;
        s.openFile(path);
        EXPECT_EQ(s.getInt("CurRecord", -1), c.expected) << c.name;
        EXPECT_TRUE(logs.contains(path + " cannot be parsed")) << c.name;
        EXPECT_TRUE(logs.contains(Settings::backupPath(path))) << c.name << ": names the copy";
        EXPECT_TRUE(logs.contains(c.damageBackup ? "starting empty" : "restored from")) << c.name;
        // The restored values are what the next write keeps.
        s.setInt("GameTimes", 1);
        ASSERT_TRUE(s.flush()) << c.name;
        s.openFile(path);
        EXPECT_EQ(s.getInt("CurRecord", -1), c.expected) << c.name;
    }
}

// A kill during a write leaves its temporary behind; the next start clears those of processes
// that are gone, never one a live writer may still rename.
TEST_F(SettingsTest, TemporariesOfDeadWritersAreRemovedAtLoad) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = dir_ / (".settings.json." + std::to_string(child) + ".3.tmp");
    const std::string live = dir_ / (".settings.json." + std::to_string(::getppid()) + ".1.tmp");
    const std::string other = dir_ / ".other.json.1.1.tmp";
    for (const std::string& p : {dead, live, other}) writeFile(p, "{");
    Settings::instance().openFile(path_);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// What the player is told is kept must be on disk when the call returns; a write that fails
// says so instead of passing for saved.
TEST_F(SettingsTest, FlushAndWaitSaysWhetherTheValuesReachedTheDisk) {
    using R = Settings::SaveResult;
    auto& s = Settings::instance();
    s.setInt("CurRecord", 120);
    EXPECT_EQ(s.flushAndWait(std::chrono::seconds(30)), R::Saved);
    EXPECT_NE(readFile(path_).find("\"CurRecord\":120"), std::string::npos);
    writeFile(dir_ / "plain", "a file, not a directory");
    s.openFile(dir_ / "plain/settings.json");
    s.setInt("CurRecord", 121);
    LogCapture logs;
    EXPECT_EQ(s.flushAndWait(std::chrono::seconds(30)), R::Failed);
    s.waitForWrites();
}

TEST_F(SettingsTest, FlushFailureIsLoggedAndKeepsTheValues) {
    writeFile(dir_ / "plain", "a file, not a directory");
    auto& s = Settings::instance();
    s.openFile(dir_ / "plain/settings.json");
    s.setInt("GameTimes", 3);
    LogCapture logs;
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(logs.contains("settings: cannot"));
    EXPECT_EQ(s.getInt("GameTimes"), 3);
}

TEST_F(SettingsTest, DefaultFileIsInTheWritableDirectoryAndLoadedBeforeTheFirstFlush) {
    TempDir home;
    eng::FileUtil::instance().setWritablePath(home.path());
    writeFile(home / "settings.json", "{\"keep\": 5}");
    auto& s = Settings::instance();
    s.openFile("");
    // A flush before any read must not replace the saved file with an empty store.
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(s.filePath(), home.path() + "/settings.json");
    s.openFile(home / "settings.json");
    EXPECT_EQ(s.getInt("keep"), 5);
}

// One generation of the store: every value derives from `gen`, so a file mixing two
// generations or cut short is recognisable.
constexpr int kIntKeys = 16;

std::string payloadFor(int gen) {
    std::string unit = "gen-" + std::to_string(gen) + ";";
    std::string p;
    p.reserve(4096 + unit.size());
    while (p.size() < 4096) p += unit;
    return p;
}

void setGeneration(Settings& s, int gen) {
    s.setInt("gen", gen);
    s.setString("payload", payloadFor(gen));
    s.setBool("odd", gen % 2 == 1);
    s.setFloat("half", static_cast<float>(gen) * 0.5f);
    for (int i = 0; i < kIntKeys; ++i) s.setInt("k" + std::to_string(i), gen + i);
}

// The generation held by the file, or -1 (with a test failure) when it is torn or mixed.
int checkedGeneration(const std::string& path) {
    std::string text = readFile(path);
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("gen") || !doc["gen"].IsInt()) {
        ADD_FAILURE() << "file is not a complete store (" << text.size() << " bytes)";
        return -1;
    }
    int gen = doc["gen"].GetInt();
    bool ok = doc.HasMember("payload") && doc["payload"].IsString() && doc["payload"].GetString() == payloadFor(gen) &&
              doc.HasMember("odd") && doc["odd"].IsBool() && doc["odd"].GetBool() == (gen % 2 == 1) &&
              doc.HasMember("half") && doc["half"].IsNumber() &&
              static_cast<float>(doc["half"].GetDouble()) == static_cast<float>(gen) * 0.5f;
    for (int i = 0; ok && i < kIntKeys; ++i) {
        std::string key = "k" + std::to_string(i);
        ok = doc.HasMember(key.c_str()) && doc[key.c_str()].IsInt() && doc[key.c_str()].GetInt() == gen + i;
    }
    if (!ok) {
        ADD_FAILURE() << "file mixes generations around " << gen;
        return -1;
    }
    return gen;
}

TEST(SettingsDurability, KillAtAnyMomentLeavesTheOldOrTheNewContent) {
    // A kill tests the write-and-rename order, not the disk: on tmpfs the syncs cost nothing,
    // so many more kills land inside a flush in the same time.
    TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
    const std::string path = dir / "settings.json";
    auto& s = Settings::instance();
    s.openFile(path);
    setGeneration(s, 0);
    // Kills are spread over a few flushes' time, whatever the build's speed (sanitizers
    // make a flush ten times slower).
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.flush());
    auto flushUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 3;
    const int spreadUs = std::max(2000, static_cast<int>(flushUs.count()) * 4);

    std::mt19937 rng(20240521);
    // Counted from the moment the child has loaded the store and begins flushing.
    std::uniform_int_distribution<int> delayUs(0, spreadUs);
    constexpr int kKills = 200;
    int seen = 0;
    int advances = 0;
    for (int round = 0; round < kKills; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child writes generation after generation until it is killed.
            ::close(ready[0]);
            Settings& cs = Settings::instance();
            cs.openFile(path);
            int gen = cs.getInt("gen", -1) + 1;
            char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(4);
            for (;; ++gen) {
                setGeneration(cs, gen);
                if (!cs.flush()) ::_exit(3);
            }
        }
        ::close(ready[1]);
        char go = 0;
        ssize_t got = ::read(ready[0], &go, 1);
        ::close(ready[0]);
        if (got == 1) ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, status " << status;

        int gen = checkedGeneration(path);
        ASSERT_GE(gen, seen) << "round " << round << ": the file went back to an older generation";
        if (gen > seen) ++advances;
        seen = gen;
    }
    // The kills must have hit a child that was busy flushing, or the test proved nothing.
    EXPECT_GT(advances, kKills / 4) << "generations reached " << seen << ", kills spread over " << spreadUs << " us";
    s.openFile(dir / "after-test.json");
}

}  // namespace
