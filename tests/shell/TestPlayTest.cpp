// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Test-play end to end, headless: a song file the campaign has never heard of goes straight into
// a battle, the bot wins it through the real event path, and nothing of it reaches the
// campaign's stored records; a broken file stops the game with its positioned error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

const char* const kSong =
    "Id,TID,BPM,Name,Touch,Accompany,Desc,BaseBeats,AniID,BridgeAniID\n"
    "101,1,150,\"Test Tune\",\"c1[K],d1[K],e1[K],f1[K],g1[K],a1[K],b1[K],c2[K],c2[K],b1[K],a1[K],g1[K],f1[K],e1[K],"
    "d1[K],c1[K]\",\"c[I],g[I],c[I],g[I]\",\"\",1.0,1,11\n"
    "102,1,160,\"Test Tune\",\"6<c1[J],e1[K]>,2<g1[L],g1[L]>,e1[K],d1[K],c1[J]\",\"c[K],e[K],g[K],c1[K],g[K],e[K],"
    "c[J]\",\"\",1.0,2,12\n";

class TestPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(NB_HOST_PATH)) GTEST_SKIP() << "host not built: " << NB_HOST_PATH;
        dir_ = fs::temp_directory_path() / ("nb_test_play_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tune");
        std::ofstream(dir_ / "tune" / "tune.csv") << kSong;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Exit status; `all` gets stdout and stderr.
    int run(const std::string& args, std::string& all) {
        const std::string err = (dir_ / "stderr.txt").string();
        const testsupport::CommandRun r = testsupport::runCommand(
            "ASAN_OPTIONS=detect_leaks=0 " + std::string(NB_HOST_PATH) + " --headless --home " +
            (dir_ / "home").string() + " " + args + " 2>" + err);
        all = r.out + testsupport::readWholeFile(err);
        return r.status;
    }
    fs::path dir_;
};

TEST_F(TestPlay, TheBotWinsAFolderSongAndTheCampaignKeepsNoTrace) {
    std::string all;
    ASSERT_EQ(run("--play " + (dir_ / "tune").string() + " --autoplay --speed 1.2", all), 0) << all;
    EXPECT_NE(all.find("autoplay: \"Test Tune\": 3 star(s)"), std::string::npos) << all;
    const std::string settings = testsupport::readWholeFile(dir_ / "home" / "settings.json");
    EXPECT_EQ(settings.find("CurRecord"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("CurStar"), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(dir_ / "home" / "shelf-records.json"));   // a test-play keeps no record
}

TEST_F(TestPlay, ABrokenSongStopsWithItsPlaceAndOptionsAreChecked) {
    std::string song = kSong;
    song.replace(song.find("c2[K],b1[K]"), 5, "c2[Z]");
    std::ofstream(dir_ / "broken.csv") << song;
    std::string all;
    EXPECT_NE(run("--play " + (dir_ / "broken.csv").string(), all), 0) << all;
    EXPECT_NE(all.find("broken.csv:2:75: error: Touch: unknown duration letter \"Z\""), std::string::npos) << all;

    EXPECT_EQ(run("--play " + (dir_ / "tune").string() + " --speed 2", all), 2) << all;
    EXPECT_NE(all.find("--speed needs a tempo factor from 0.5 to 1.5"), std::string::npos) << all;
    EXPECT_EQ(run("--section 2", all), 2) << all;
    EXPECT_EQ(run("--play " + (dir_ / "tune").string() + " --section 3 --autoplay", all), 1) << all;
    EXPECT_NE(all.find("there is no section 3"), std::string::npos) << all;
}

// A song put on the shelf is reached from the map and won by the bot through the real input
// path; its best goes to the shelf's own store, the campaign's texts stay as they were, and a
// broken song beside it is listed, not hidden (the bot refuses it with its error).
TEST_F(TestPlay, AShelfSongIsWonFromTheMapAndKeepsItsOwnRecord) {
    fs::create_directories(dir_ / "home" / "songs");
    fs::copy(dir_ / "tune", dir_ / "home" / "songs" / "tune");
    std::string broken = kSong;
    broken.replace(broken.find(",1,11\n"), 6, ",1,99\n");
    std::ofstream(dir_ / "home" / "songs" / "broken.csv") << broken;

    std::string all;
    ASSERT_EQ(run("--autoplay --shelf tune", all), 0) << all;
    EXPECT_NE(all.find("autoplay: \"Test Tune\": 3 star(s)"), std::string::npos) << all;
    const std::string records = testsupport::readWholeFile(dir_ / "home" / "shelf-records.json");
    EXPECT_NE(records.find("\"tune\":{\"best_score\":"), std::string::npos) << records;
    EXPECT_NE(records.find("\"best_stars\":3"), std::string::npos) << records;
    const std::string settings = testsupport::readWholeFile(dir_ / "home" / "settings.json");
    EXPECT_EQ(settings.find("CurRecord"), std::string::npos) << settings;

    EXPECT_EQ(run("--autoplay --shelf broken.csv", all), 2) << all;
    EXPECT_NE(all.find("broken.csv:2:152: error: BridgeAniID: expected a bridge, 11 or 12"), std::string::npos) << all;
    EXPECT_EQ(run("--autoplay --shelf missing.csv", all), 2) << all;
    EXPECT_NE(all.find("there is no song missing.csv on the shelf"), std::string::npos) << all;
}

// --watch: an edit that breaks the song is reported in the tool's words and the song plays on;
// the fixed file is read again and its battle starts over.
TEST_F(TestPlay, WatchReadsTheSongAgainAfterEachSave) {
    const fs::path song = dir_ / "tune" / "tune.csv";
    const fs::path err = dir_ / "watch.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const std::string home = (dir_ / "home").string(), play = (dir_ / "tune").string();
        execl(NB_HOST_PATH, NB_HOST_PATH, "--headless", "--home", home.c_str(), "--play", play.c_str(), "--watch",
              "--log-level", "info", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits until the game's output holds `text` (up to a minute: the machine may be busy).
    auto waitFor = [&](const std::string& text) {
        for (int i = 0; i < 600; ++i) {
            if (testsupport::readWholeFile(err).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(waitFor("game state: enter battle")) << testsupport::readWholeFile(err);
    std::string text = kSong;
    text.replace(text.find("c2[K],b1[K]"), 5, "c2[Z]");
    std::ofstream(song, std::ios::trunc) << text;
    EXPECT_TRUE(waitFor("tune.csv:2:75: error: Touch: unknown duration letter")) << testsupport::readWholeFile(err);
    EXPECT_TRUE(waitFor("has errors; the last good version plays on")) << testsupport::readWholeFile(err);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));   // a new modification time
    text = kSong;
    text.replace(text.find("Test Tune"), 9, "Tune Two!");
    std::ofstream(song, std::ios::trunc) << text;
    EXPECT_TRUE(waitFor("read again; playing from section")) << testsupport::readWholeFile(err);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A copy of an installed game made with cp -r keeps the font links of the Debian package,
// relative and now pointing nowhere: the game stops and says how to copy instead of drawing
// no text.
TEST_F(TestPlay, ACopyWithDanglingFontLinksStopsWithAClearError) {
    const fs::path root = dir_ / "copy";
    fs::create_directories(root / "fonts");
    fs::create_directory_symlink(fs::path(NB_DEFAULT_ASSETS_DIR) / "res", root / "res");
    fs::create_symlink("../../fonts/truetype/lato/Lato-Medium.ttf", root / "fonts" / "Lato-Medium.ttf");
    fs::copy_file(fs::path(NB_DEFAULT_ASSETS_DIR) / "fonts" / "BebasNeue-Regular.otf",
                  root / "fonts" / "BebasNeue-Regular.otf");
    std::string all;
    EXPECT_EQ(run("--res " + root.string() + " --frames 5", all), 1) << all;
    EXPECT_NE(all.find("cannot load the font " + (root / "fonts" / "Lato-Medium.ttf").string()), std::string::npos)
        << all;
    EXPECT_NE(all.find("cp -rL"), std::string::npos) << all;
}

}  // namespace
