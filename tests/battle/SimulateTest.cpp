// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool simulate end to end on the fixture song (every tile kind, three sections).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Standard output only, unless `status` is asked for: then both streams.
std::string run(const std::string& args, int* status = nullptr) {
    const std::string cmd = std::string(NB_TOOL_PATH) + " simulate --res " NB_TEST_DATA_DIR " " + args +
                            (status ? " 2>&1" : " 2>/dev/null");
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int raw = pclose(p);
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

class Simulate : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "nb-sim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(home_); }
    rapidjson::Document sim(const std::string& args) {
        rapidjson::Document d;
        d.Parse(run("--home " + home_ + " " + args).c_str());
        EXPECT_TRUE(d.IsObject()) << args;
        return d;
    }
    std::string home_;
};

}  // namespace

TEST_F(Simulate, PerfectRunFigures) {
    rapidjson::Document d = sim("--level 1 --seed 1 --bot perfect --max-seconds 8");
    ASSERT_TRUE(d.IsObject());
    EXPECT_STREQ(d["song"].GetString(), "Every Tile");
    EXPECT_EQ(d["score"].GetInt(), 47);
    EXPECT_EQ(d["innings"].GetInt(), 4);
    EXPECT_EQ(d["stars"].GetInt(), 2);
    EXPECT_EQ(d["rows"].GetInt(), 29);
    // The level's tempo at the first tap; the second and third sections' own tempos on the
    // first pass; then 150 bpm at half a beat a row gives 300 tiles a minute, times 1.1.
    const auto& bpm = d["bpm_changes"];
    ASSERT_EQ(bpm.Size(), 4u);
    const float times[] = {0.0f, 3.55f, 5.05f, 5.85f};
    const int bpms[] = {120, 120, 150, 165};
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        EXPECT_NEAR(bpm[i]["t"].GetDouble(), times[i], 1e-4) << i;
        EXPECT_EQ(bpm[i]["bpm"].GetInt(), bpms[i]) << i;
    }
    // The first notes: four singles, the big tile one cell a frame, the double's chord in
    // rhythm, the held tile with its accompaniment marks.
    const auto& notes = d["notes"];
    ASSERT_EQ(notes.Size(), 41u);
    struct N {
        double t;
        const char* path;
    };
    const N first[] = {{0.5167, "c1"}, {0.7833, "d1"}, {1.0333, "e1"}, {1.2833, "f1"}, {1.5333, "g1"},
                       {1.55, "a1"},   {1.5667, "b1"}, {1.5833, "c2"}, {2.0667, "c1"}, {2.3, "e1"},
                       {2.3167, "g1"}, {2.3167, "c"},  {2.5667, "e"}};
    for (rapidjson::SizeType i = 0; i < sizeof(first) / sizeof(first[0]); ++i) {
        EXPECT_NEAR(notes[i]["t"].GetDouble(), first[i].t, 1e-3) << i;
        EXPECT_EQ(std::string(notes[i]["path"].GetString()), std::string("res/music/") + first[i].path + ".mp3") << i;
    }
    // It stops tapping after 8 s; the next row (the double opening the second section, not yet
    // switched to) is missed on the second pass.
    EXPECT_EQ(d["dead"]["kind"].GetInt(), 7);
    EXPECT_STREQ(d["dead"]["text"].GetString(), "miss");
    EXPECT_EQ(d["dead"]["code"].GetInt(), 201001);
    const auto& r = d["record"];
    EXPECT_EQ(r["best_score"].GetInt(), 47);
    EXPECT_EQ(r["stars"].GetInt(), 2);
    EXPECT_EQ(r["total_stars"].GetInt(), 2);
    EXPECT_EQ(r["position_code"].GetInt(), 201001);
}

TEST_F(Simulate, MissAndWrongBotsEndWhereTheyShould) {
    struct Case {
        const char* bot;
        int kind, lattice, code, score, rows;
        const char* text;
    };
    for (const Case& c : {Case{"miss:5", 2, 0, 101004, 3, 4, "miss"}, Case{"wrong:7", 7, 2, 101006, 8, 6, "wrong"},
                          Case{"wrong:6", 6, 1, 101005, 4, 5, "wrong"}}) {
        rapidjson::Document d = sim(std::string("--level 1 --seed 1 --bot ") + c.bot);
        ASSERT_TRUE(d.IsObject());
        EXPECT_EQ(d["dead"]["kind"].GetInt(), c.kind) << c.bot;
        EXPECT_EQ(d["dead"]["lattice"].GetInt(), c.lattice) << c.bot;
        EXPECT_STREQ(d["dead"]["text"].GetString(), c.text);
        EXPECT_EQ(d["dead"]["code"].GetInt(), c.code) << c.bot;
        EXPECT_EQ(d["score"].GetInt(), c.score) << c.bot;
        EXPECT_EQ(d["rows"].GetInt(), c.rows) << c.bot;
        EXPECT_EQ(d["record"]["stars"].GetInt(), 0);
    }
}

TEST_F(Simulate, ProgressIsBookedUnderHome) {
    rapidjson::Document locked = sim("--level 2");
    EXPECT_FALSE(locked["ok"].GetBool());   // level 2 is locked on a fresh profile
    sim("--level 1 --seed 1 --bot perfect --max-seconds 8");
    rapidjson::Document worse = sim("--level 1 --seed 1 --bot miss:5");
    EXPECT_EQ(worse["record"]["best_score"].GetInt(), 47);
    EXPECT_EQ(worse["record"]["best_stars"].GetInt(), 2);
    rapidjson::Document next = sim("--level 2 --seed 1 --bot miss:3");
    EXPECT_EQ(next["level"].GetInt(), 2);
    EXPECT_STREQ(next["song"].GetString(), "Second");
}

// A time no song reaches (or no number at all) is a typing error, not a run of nothing.
TEST_F(Simulate, AbsurdOrNonFiniteTimesAreRefused) {
    for (const char* t : {"inf", "nan", "1e308", "-1", "86401"}) {
        int status = 0;
        const std::string out = run("--home " + home_ + " --level 1 --bot perfect --max-seconds " + t, &status);
        EXPECT_EQ(status, 2) << t << ": " << out;
        EXPECT_NE(out.find("--max-seconds"), std::string::npos) << t << ": " << out;
    }
}

// The game's progress must not be overwritten by a tool run beside it on the same home.
TEST_F(Simulate, AHomeInUseIsRefused) {
    const int fd = ::open((home_ + "/noteblitz.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    int status = 0;
    const std::string out = run("--home " + home_ + " --level 1 --seed 1 --bot perfect --max-seconds 8", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("in use"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(home_ + "/settings.json")) << "nothing written";
    ::close(fd);
    status = -1;
    run("--home " + home_ + " --level 1 --seed 1 --bot perfect --max-seconds 8", &status);
    EXPECT_EQ(status, 0);
}
