// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host's start-up as a player meets it: where resources are found, one game per home,
// damaged shipped files, and command-line names that must stay inside the resource root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/HomeLock.h"
#include "desktop/HostOptions.h"
#include "desktop/RequiredResources.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/ResourceRoot.h"
#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

// Starts the game program as a child process and judges it from outside, by its exit status, its
// output and the files it leaves; the home lock, the resource search and the path options are also
// called directly. The fixture gives a test a directory of its own with a home path in it, host()
// adds the headless and home options, and runProgram passes the command line on to be run.
// ProgramRun carries the result back, with a status of -1 until a run has filled it. The runs are
// given a small --frames count so that they end by themselves.
struct ProgramRun {
    int status = -1;
    std::string output;   // stdout and stderr
};

// Standard error is merged into standard output, so a message is found whichever stream it went
// to. Leak detection is switched off for a build with AddressSanitizer, as leaks reported at exit
// would change the status the tests compare. The arguments are not quoted, so a path with a space
// in it would fall apart into two words.
ProgramRun runProgram(const std::string& program, const std::string& args) {
    ProgramRun r;
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + program + " " + args + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(cmd);
    r.output = run.out;
    r.status = run.status;
    return r;
}

class HostStart : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is then not run, so a build without the
        // host program shows skips and not a row of failures.
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        // The process id keeps test processes that run at the same time apart. The directory is
        // emptied first because ids come round again and an aborted run may have left files
        // behind.
        dir = fs::temp_directory_path() / ("nb_host_start_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Just a path, with no directory made yet: the program has to cope with a missing home,
        // and a test that needs a file in it beforehand creates it first.
        home = dir / "home";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so a file that cannot be
        // deleted does not fail the test.
        fs::remove_all(dir, ec);
    }
    ProgramRun host(const std::string& args) { return runProgram(NB_HOST_PATH, "--headless --home " + home.string() + " " + args); }
    // A private copy of the shipped resource root, to damage.
    fs::path copyOfResources() {
        const fs::path root = dir / "assets";
        // Without an overwrite option the copy throws when a file is already there, so a test can
        // call this once.
        fs::copy(NB_DEFAULT_ASSETS_DIR, root, fs::copy_options::recursive);
        return root;
    }
    fs::path dir, home;
};

TEST_F(HostStart, ASecondGameOnTheSameHomeIsRefusedAndSaysWhy) {
    fs::create_directories(home);
    // The test opens the lock file under HomeLock's own name and takes an exclusive flock on it,
    // which the program sees as another game. LOCK_NB turns a lock held by someone else into an
    // error at once, where a plain LOCK_EX would wait.
    const int fd = ::open((home / host::HomeLock::kFileName).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the test plays the first game";
    ProgramRun second = host("--frames 3");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("already running with the home directory " + home.string()), std::string::npos)
        << second.output;
    EXPECT_FALSE(fs::exists(home / "settings.json")) << "the refused game touched nothing: " << second.output;

    ::close(fd);   // the first game ends; the lock goes with it
    ProgramRun later = host("--frames 3");
    EXPECT_EQ(later.status, 0) << later.output;

    // Two locks in one process count as two games too.
    host::HomeLock a, b;
    std::string error;
    // flock belongs to the open file and not to the process, so a second open of the same file is
    // refused even here. b gets the lock once a has released it, which shows that the refusal left
    // b usable.
    EXPECT_EQ(a.acquire(home.string(), error), host::HomeLock::Result::Locked) << error;
    EXPECT_EQ(b.acquire(home.string(), error), host::HomeLock::Result::HeldElsewhere);
    a.release();
    EXPECT_EQ(b.acquire(home.string(), error), host::HomeLock::Result::Locked) << error;
}

TEST_F(HostStart, ADamagedShippedSceneFileIsFatalAndNamed) {
    struct Case {
        const char* name;
        const char* file;
        bool remove;   // otherwise truncated
    };
    const Case cases[] = {
        {"truncated level select", "res/UI/UIMaster/Level.csb", false},
        {"missing result screen", "res/UI/UIResult/passv4.csb", true},
    };
    // Both cases damage this one copy, so a case puts its file back before the next begins.
    // Otherwise the second run could stop at the first file and name the wrong one.
    const fs::path root = copyOfResources();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = root / c.file;
        // Read in full before the damage, since these bytes are what the end of the loop writes
        // back.
        const std::string original = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        if (c.remove) {
            fs::remove(file);
        } else {
            // Half the bytes leave a file that exists and can be opened, so a check for mere
            // presence would not notice the damage.
            fs::resize_file(file, original.size() / 2);
        }
        ProgramRun r = host("--res " + root.string() + " --frames 30");
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(file.string()), std::string::npos) << "names the file: " << r.output;
        // The temporary stream creates the removed file anew or empties the shortened one. It is
        // flushed and closed at the end of this statement, before the next run reads the file.
        std::ofstream(file, std::ios::binary) << original;
    }
    // The control run: with the files back the same copy starts, so the failures above came from
    // the damage and not from the copying.
    ProgramRun repaired = host("--res " + root.string() + " --frames 30");
    EXPECT_EQ(repaired.status, 0) << repaired.output;
}

TEST(RequiredResources, EveryScreenSceneFileTheGameNamesIsChecked) {
    // A scene file a screen loads but the start-up check does not know would fail silently.
    std::set<std::string> required;
    for (const std::string& name : host::requiredSceneFiles()) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(NB_DEFAULT_ASSETS_DIR) / name)) << name;
        // The folder is dropped because the names found in the sources are compared in this form.
        // Two scenes of one name in different folders therefore count as one.
        required.insert(fs::path(name).filename().string());
    }
    const fs::path classes = fs::path(NB_DEFAULT_ASSETS_DIR).parent_path() / "Classes";
    // Group 2 is the name between the quotes. The pattern wants the literal right after the
    // bracket, so a name built at run time or kept in a constant is not seen by this test.
    const std::regex named(R"re((createNode|createTimeline)\("([^"]+\.csb)"\))re");
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(classes)) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The match iterators point into this string, so it needs a name and must stay unchanged
        // while they are in use.
        const std::string code = text.str();
        for (auto it = std::sregex_iterator(code.begin(), code.end(), named); it != std::sregex_iterator(); ++it, ++seen)
            EXPECT_TRUE(required.count((*it)[2].str())) << (*it)[2].str() << " in " << entry.path().filename();
    }
    // With no match the loop above checks nothing and would pass, for example if the folder held
    // no .cpp files.
    EXPECT_GT(seen, 0) << "no scene file names found under " << classes;
}

TEST_F(HostStart, SceneNamesFromTheCommandLineStayInsideTheResourceRoot) {
    // A scene file just outside the root that would show fine if the name could reach it.
    const fs::path root = dir / "root";
    fs::create_directories(root / "res");
    // The same good file lies inside and outside the root, so a refusal cannot be put down to its
    // content.
    fs::copy_file(fs::path(NB_DEFAULT_ASSETS_DIR) / "res/dot.csb", root / "res/dot.csb");
    fs::copy_file(fs::path(NB_DEFAULT_ASSETS_DIR) / "res/dot.csb", dir / "outside.csb");
    const std::string res = " --res " + root.string() + " --frames 2";

    // From the root, ../outside.csb and res/../../outside.csb both lead to dir/outside.csb; the
    // second climbs out of res and then out of the root. The third is the same file as an absolute
    // path.
    const std::vector<std::string> names = {"../outside.csb", "res/../../outside.csb", (dir / "outside.csb").string(),
                                            "../../../../etc/passwd"};
    for (const std::string& bad : names) {
        ProgramRun r = host("--scene " + bad + res);
        EXPECT_EQ(r.status, 2) << bad << ": " << r.output;
        EXPECT_NE(r.output.find("is not a resource name"), std::string::npos) << bad << ": " << r.output;
    }
    ProgramRun inside = host("--scene res/dot.csb" + res);
    EXPECT_EQ(inside.status, 0) << inside.output;
}

TEST_F(HostStart, AnInstalledGameFindsItsResourcesBesideItsFolder) {
    // prefix/bin/noteblitz with prefix/share/noteblitz holding res/: what an install lays out.
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share");
    std::error_code ec;
    // A hard link is a directory entry of its own, so the program really lies in prefix/bin, where
    // a symbolic link could be resolved back to the build folder. Hard links do not reach across
    // file systems; the file is then copied.
    fs::create_hard_link(NB_HOST_PATH, prefix / "bin/noteblitz", ec);
    if (ec) fs::copy_file(NB_HOST_PATH, prefix / "bin/noteblitz");
    fs::create_directory_symlink(NB_DEFAULT_ASSETS_DIR, prefix / "share/noteblitz");

    ProgramRun installed = runProgram((prefix / "bin/noteblitz").string(), "--headless --log-level info --home " + home.string() + " --frames 3");
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("resources from " + (prefix / "share/noteblitz").string()), std::string::npos)
        << installed.output;

    // --res still wins.
    const fs::path other = dir / "other";
    fs::create_directory_symlink(NB_DEFAULT_ASSETS_DIR, other);
    ProgramRun chosen = runProgram((prefix / "bin/noteblitz").string(),
                            "--headless --home " + home.string() + " --res " + other.string() + " --frames 3");
    EXPECT_EQ(chosen.status, 0) << chosen.output;
    EXPECT_EQ(chosen.output.find("resources from " + (prefix / "share/noteblitz").string()), std::string::npos)
        << chosen.output;
}

TEST(ResourceRoot, TheFirstPlaceHoldingResWinsAndAFailureNamesEveryPlace) {
    const fs::path dir = fs::temp_directory_path() / ("nb_resroot_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "a");            // no res/ inside
    fs::create_directories(dir / "b/res");
    fs::create_directories(dir / "c/res");
    std::string root, error;
    // a exists but holds no res/, so it is passed over; b and c both qualify and the earlier one
    // is taken.
    EXPECT_TRUE(eng::locateResourceRoot({(dir / "a").string(), (dir / "b").string(), (dir / "c").string()}, root, error));
    EXPECT_EQ(root, (dir / "b").string());

    EXPECT_FALSE(eng::locateResourceRoot({(dir / "a").string(), (dir / "none").string()}, root, error));
    // The message has to list a folder that lacks res/ as well as one that does not exist, and to
    // mention --res, so that a player sees where the search went and how to direct it.
    EXPECT_NE(error.find((dir / "a").string()), std::string::npos) << error;
    EXPECT_NE(error.find((dir / "none").string()), std::string::npos) << error;
    EXPECT_NE(error.find("--res"), std::string::npos) << error;

    // The built-in order: beside the program, the install directory, then the source tree.
    const std::vector<std::string> places = eng::resourceRootCandidates();
    ASSERT_GE(places.size(), 2u);
    // A prefix test against the parent of the program's directory: for a program in prefix/bin, a
    // first place of prefix/share/noteblitz passes.
    EXPECT_EQ(places.front().rfind(fs::path(eng::executableDirectory()).parent_path().string(), 0), 0u) << places.front();
    EXPECT_EQ(fs::path(places.back()), fs::path(NB_DEFAULT_ASSETS_DIR).lexically_normal());
    fs::remove_all(dir);
}

TEST(ResourceRoot, ARelativeHomeIsMadeAbsoluteOnce) {
    // The writable directory is joined with file names later; a relative one was joined twice.
    const fs::path dir = fs::temp_directory_path() / ("nb_relhome_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    host::HostOptions options;
    // The dot and the step into sub and back cancel out, so the path comes down to hh6 and the
    // expected value is dir/hh6 with one slash at the end.
    options.homeDir = "hh6/./sub/..";
    std::string error;
    const bool applied = host::applyPathOptions(options, error);
    const std::string writable = eng::FileUtil::instance().getWritablePath();
    // The working directory belongs to the whole process. It is put back before the ASSERT, which
    // would return from here and leave later tests in this folder.
    fs::current_path(before);
    ASSERT_TRUE(applied) << error;
    EXPECT_EQ(writable, (dir / "hh6").string() + "/");
    fs::remove_all(dir);
}

}  // namespace
