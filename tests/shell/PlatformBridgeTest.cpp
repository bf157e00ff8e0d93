// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Platform/AdverseID.h"
#include "Game/Platform/NativeUtils.h"
#include "Game/Platform/NetWorkManager.h"
#include "desktop/JavaSide.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"

namespace {

// Checks the bridge between the game and the platform methods it calls by name. A NativeUtils call
// reaches a method registered in the shared StaticMethods and hands over its arguments;
// registerJavaSide supplies such methods on the desktop. A network change goes the other way, from
// the native callback into NetWorkManager and on to its listeners, whose statuses this type keeps
// in order. The method table outlives a test, so the tests that use it clear it first. The device
// id and the note cache are tried out on real files in temporary directories.
struct RecordingListener : NetWokStateChangeListener {
    std::vector<int> seen;
    void onNetWorkStateChange(int status) override { seen.push_back(status); }
};

TEST(NetWorkManager, MapsNetworkTypesToStatus) {
    // Types 1 and 2 give status 1, type 3 gives 2, and the others, -1 included, give 0. A case
    // goes through the native callback into the shared manager and also through the plain mapping,
    // so the two cannot drift apart.
    struct Case { int type; int status; } cases[] = {{1, 1}, {2, 1}, {3, 2}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        Java_com_brelom_util_NativeUtil_notifyNetWorkChange(nullptr, nullptr, c.type);
        EXPECT_EQ(NetWorkManager::shared()->getCurrentWorkStatus(), c.status) << "type " << c.type;
        EXPECT_EQ(NetWorkManager::getStatusByInt(c.type), c.status) << "type " << c.type;
    }
}

TEST(NetWorkManager, ListenersInRegistrationOrderAndRemovedWhole) {
    // A manager of its own, so that the listeners, which live on the stack, are not left
    // registered in the shared one.
    NetWorkManager manager;
    RecordingListener a, b;
    manager.registerCallback(&a);
    manager.registerCallback(&b);
    manager.registerCallback(&a);   // twice: called twice
    // notify takes the network type and passes on the status: type 3 arrives as 2.
    manager.notify(3);
    EXPECT_EQ(a.seen, (std::vector<int>{2, 2}));
    EXPECT_EQ(b.seen, (std::vector<int>{2}));

    manager.unRegisterCallback(&a);  // removes both registrations
    manager.unRegisterCallback(&a);  // nothing registered: no effect
    // b hears of type 1 as status 1. The list of a must stay at its two entries, which shows that
    // neither of its registrations survived.
    manager.notify(1);
    EXPECT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(b.seen, (std::vector<int>{2, 1}));
}

TEST(NativeUtils, MissingMethodsGiveEmptyTextAndAreNotCalled) {
    // Methods left in the shared table by an earlier test would answer the calls below.
    eng::StaticMethods::instance().unregisterAll();
    EXPECT_EQ(NativeUtils::getUUID(), "");
    EXPECT_EQ(NativeUtils::getNetWork(), "");
    NativeUtils::showFeedback(true);   // must be a no-op, not a crash
    // A new manager is used because the shared one keeps the status of its last notification.
    NetWorkManager fresh;
    EXPECT_EQ(fresh.getCurrentWorkStatus(), 0) << "no getNetWork means status 0";
    EXPECT_EQ(AdverseID().text(), "");
}

TEST(NativeUtils, ArgumentsReachTheRegisteredMethod) {
    auto& sm = eng::StaticMethods::instance();
    sm.unregisterAll();
    std::vector<eng::StaticArg> got;
    // The last text is a JNI signature: two strings and a boolean go in and nothing comes back.
    // The lambda copies the arguments out because they are looked at after the call has returned.
    sm.registerMethod(NativeUtils::kClassPath, "reportData", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                      [&](const std::vector<eng::StaticArg>& args) -> eng::StaticResult {
                          got = args;
                          return {};
                      });
    NativeUtils::reportData("noteblitz2_player", "a=1&b=2", true);
    // The count is asserted before the list is indexed. std::get throws if an argument arrived as
    // another type, so the types are checked along with the values.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(std::get<std::string>(got[0]), "noteblitz2_player");
    EXPECT_EQ(std::get<std::string>(got[1]), "a=1&b=2");
    EXPECT_TRUE(std::get<bool>(got[2]));
    // The registered lambda holds got by reference, so it has to be gone before got is.
    sm.unregisterAll();
}

TEST(JavaSide, DesktopValues) {
    using namespace host::javaside;
    // The language is the part before the underscore: de_DE.UTF-8 gives de. C and POSIX name no
    // language, C.UTF-8 no more than C, and they give empty text, as an empty locale does.
    struct Case { const char* locale; const char* code; } locales[] = {
        {"de_DE.UTF-8", "de"}, {"en_US", "en"}, {"fr", "fr"}, {"C", ""}, {"POSIX", ""}, {"", ""}, {"C.UTF-8", ""}};
    for (const auto& c : locales) EXPECT_EQ(languageFromLocale(c.locale), c.code) << "locale '" << c.locale << "'";

    // The lines cover a value in double quotes, a bare one and one in single quotes; the quotes
    // are not part of the result. There is no line for ID, and a missing key gives empty text.
    const std::string osr = "NAME=\"Debian GNU/Linux\"\nVERSION_CODENAME=bookworm\nPRETTY_NAME='Debian 12'\n";
    EXPECT_EQ(osReleaseValue(osr, "VERSION_CODENAME"), "bookworm");
    EXPECT_EQ(osReleaseValue(osr, "PRETTY_NAME"), "Debian 12");
    EXPECT_EQ(osReleaseValue(osr, "NAME"), "Debian GNU/Linux");
    EXPECT_EQ(osReleaseValue(osr, "ID"), "");
}

TEST(JavaSide, DeviceIdIsMadeOnceAndKept) {
    auto dir = std::filesystem::temp_directory_path() / ("nb-uuid-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / "device-uuid").string();
    std::string first = host::javaside::loadOrCreateUuid(file);
    // 32 hex digits and 4 hyphens make 36 characters. The groups are 8, 4, 4, 4 and 12 long, so
    // index 8 + 1 + 4 + 1 = 14 is the first digit of the third group, which holds the version.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first[14], '4') << "version 4 id";
    EXPECT_EQ(host::javaside::loadOrCreateUuid(file), first) << "a second run reads the same id";
    std::filesystem::remove_all(dir);
}

// A device-id file that is no small regular file must not hang or exhaust memory: it is moved
// aside and a new id is made and kept.
TEST(JavaSide, BadDeviceIdFileIsMovedAsideAndReplaced) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer. It returns void,
        // which the ASSERT in the FIFO case needs, as that macro leaves with a bare return.
        void (*make)(const std::string&);
    } cases[] = {
        {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"huge", [](const std::string& p) { std::ofstream(p) << std::string(1 << 20, 'a'); }},
    };
    for (const Case& c : cases) {
        auto dir = fs::temp_directory_path() / ("nb-uuid-bad-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string file = (dir / "device-uuid").string();
        c.make(file);
        // /dev/zero has no end, opening a FIFO for reading normally waits for a writer, and the
        // huge file is 1 MiB, so the loader cannot simply open the path and read until it stops.
        const std::string id = host::javaside::loadOrCreateUuid(file);
        EXPECT_EQ(id.size(), 36u) << c.name;
        // symlink_status looks at the path itself and does not follow a link, so a link left in
        // place fails this check.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name << ": a fresh id file";
        EXPECT_EQ(host::javaside::loadOrCreateUuid(file), id) << c.name << ": and it is kept";
        int aside = 0;
        // The comparison adds 0 or 1 and so counts the names that begin with device-uuid.bad-. One
        // is right after two loads: the first moved the bad file aside and the second found a good
        // one.
        for (const auto& e : fs::directory_iterator(dir)) aside += e.path().filename().string().rfind("device-uuid.bad-", 0) == 0;
        EXPECT_EQ(aside, 1) << c.name;
        fs::remove_all(dir);
    }
}

// A truncated or emptied id must not silently become a new one: the collector would store a
// record whose reply was lost a second time, under the new id. The copy beside it mends it.
TEST(JavaSide, DamagedDeviceIdIsRestoredFromItsCopyOrReplacedWithAnErrorLine) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* content;
        bool keepCopy;
    } cases[] = {
        {"truncated, copy kept", "3f2a9c1e-77b0-4", true},
        {"empty, copy kept", "", true},
        {"truncated, no copy", "3f2a9c1e-77b0-4", false},
        {"not hex, no copy", "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz", false},
    };
    for (const Case& c : cases) {
        auto dir = fs::temp_directory_path() / ("nb-uuid-mend-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string file = (dir / "device-uuid").string();
        // The first load makes the id and its .bak copy, which gives the case a real pair to
        // damage.
        const std::string first = host::javaside::loadOrCreateUuid(file);
        ASSERT_TRUE(fs::exists(file + ".bak")) << c.name;
        std::ofstream(file, std::ios::trunc) << c.content;
        if (!c.keepCopy) fs::remove(file + ".bak");
        std::vector<std::string> lines;
        // The sink writes into lines, a local, so it is taken out again straight after the load.
        // That also keeps the later load out of the list.
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
        const std::string id = host::javaside::loadOrCreateUuid(file);
        eng::setLogSink({});
        // With the copy kept the old id has to come back; without it the id has to be a different
        // one, since nothing is left to restore it from.
        EXPECT_EQ(id == first, c.keepCopy) << c.name;
        EXPECT_EQ(id.size(), 36u) << c.name;
        EXPECT_EQ(host::javaside::loadOrCreateUuid(file), id) << c.name << ": and it is kept";
        bool said = false;
        // The path and the outcome have to stand in the same line, so two unrelated lines cannot
        // satisfy the check between them.
        for (const auto& l : lines) said = said || (l.find("device id: " + file) != std::string::npos &&
                                                    l.find(c.keepCopy ? "restored from" : "no copy") != std::string::npos);
        EXPECT_TRUE(said) << c.name;
        fs::remove_all(dir);
    }
}

// The decoded notes move from the files directory, their old place, to the cache directory
// once; a stale copy beside a cache in use is dropped, and nothing else of the home is touched.
TEST(JavaSide, TheNoteCacheMovesToTheCacheDirectoryOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nb-cache-move-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        bool oldCache, newCache;
    } cases[] = {{"old only", true, false}, {"both", true, true}, {"new only", false, true}, {"none", false, false}};
    for (const Case& c : cases) {
        // The cases share one path, so it is emptied at the start of a round; a cache left from
        // the round before would turn "old only" into "both".
        fs::remove_all(dir);
        // The cache directory is not created here, so in the "old only" case the move has to make
        // the missing folders itself.
        const fs::path files = dir / "home/files", cache = dir / "cache";
        fs::create_directories(files);
        std::ofstream(files / "crash.tst") << "1\n";
        if (c.oldCache) {
            fs::create_directories(files / "res/music/V1");
            std::ofstream(files / "res/music/V1/c1.mp3.wav") << "old";
        }
        if (c.newCache) {
            fs::create_directories(cache / "res/music/V1");
            std::ofstream(cache / "res/music/V1/c1.mp3.wav") << "new";
        }
        host::javaside::moveNoteCache(files.string(), cache.string());
        // This holds in the four cases: res was moved, dropped as stale, or not there to begin
        // with.
        EXPECT_FALSE(fs::exists(files / "res")) << c.name;
        EXPECT_TRUE(fs::exists(files / "crash.tst")) << c.name;
        const bool any = c.oldCache || c.newCache;
        EXPECT_EQ(fs::exists(cache / "res/music/V1/c1.mp3.wav"), any) << c.name;
        if (any) {
            std::ifstream in(cache / "res/music/V1/c1.mp3.wav");
            std::string text;
            in >> text;
            EXPECT_EQ(text, c.newCache ? "new" : "old") << c.name;
        }
    }
    fs::remove_all(dir);
}

TEST(JavaSide, RegisteredMethodsAnswerThroughTheBridge) {
    auto dir = std::filesystem::temp_directory_path() / ("nb-java-" + std::to_string(::getpid()));
    // Set before registerJavaSide, so that the methods work under this path. The test does not
    // create dir itself, so the is_directory check below shows that the bridge made the folder.
    eng::FileUtil::instance().setWritablePath(dir.string());
    eng::StaticMethods::instance().unregisterAll();
    host::JavaSideOptions options;
    options.networkPollMs = 0;
    std::string boxText;
    // Stands in for a dialog and keeps its text, so the feedback call can be checked without
    // anyone closing a box.
    options.messageBox = [&](const std::string&, const std::string& text) { boxText = text; };
    host::registerJavaSide(options);

    EXPECT_EQ(NativeUtils::getUUID().size(), 36u);
    // The two getters answer with one and the same id, and it stays the same from call to call.
    EXPECT_EQ(NativeUtils::getUUID(), NativeUtils::getAndroidId());
    EXPECT_EQ(NativeUtils::getVersionCode(), std::to_string(NB_VERSION_CODE));
    EXPECT_EQ(NativeUtils::getMcc(), "");
    // The device name is reported to the server: never the machine's host name.
    char hostName[256] = {};
    ::gethostname(hostName, sizeof hostName - 1);
    // The buffer starts as zeros and its last byte is kept out of the call, so the host name is
    // terminated even when it is cut short.
    EXPECT_EQ(NativeUtils::callStringGetter("getDevice"), "desktop");
    EXPECT_NE(NativeUtils::callStringGetter("getDevice"), hostName);
    std::string net = NativeUtils::getNetWork();
    // The answer depends on the machine, so a test run without a network has to pass too.
    EXPECT_TRUE(net == "0" || net == "1") << net;
    EXPECT_EQ(NativeUtils::callStringGetter("getFilesDir"), dir.string() + "/files");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "files"));
    NativeUtils::showFeedback(false);
    EXPECT_FALSE(boxText.empty()) << "feedback opens the message box";

    // The message box callback holds boxText by reference, so the methods are unregistered while
    // it still exists.
    host::unregisterJavaSide();
    eng::StaticMethods::instance().unregisterAll();
    std::filesystem::remove_all(dir);
}

}  // namespace
