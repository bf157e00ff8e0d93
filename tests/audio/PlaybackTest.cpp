// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Note playback: when cells sound, how each play style spreads its notes over time, and where
// the notes go when the mixer refuses them. Frames run as in the game: the battle advances the
// player inside the scheduler's frame, and step timers started there get time from the next one.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicNoteTable.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/music/PlayerThread.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Scheduler.h"
#include "music/MusicTestUtil.h"

namespace {

using musictest::Parsed;

std::string noteOfPath(const std::string& path) {
    const std::string head = "res/music/", tail = ".mp3";
    return path.substr(head.size(), path.size() - head.size() - tail.size());
}

struct Sound {
    std::string note;
    double at = 0;     // test clock when it was asked for
    float gain = 0;    // fallback only
};

// Stands in for the mixer facade and the engine's sound facility, and records what reaches them.
class RecordingOutput : public KNoteOutput {
public:
    explicit RecordingOutput(const double* clock) : clock_(clock) {}

    bool mixerPlay(const std::string& path) override {
        mixer.push_back({noteOfPath(path), *clock_, 0});
        return acceptMixer;
    }
    void enginePlay(const std::string& path, float gain) override {
        std::lock_guard<std::mutex> guard(lock_);
        engine_.push_back({noteOfPath(path), 0, gain});
        changed_.notify_all();
    }
    bool mixerPreload(const std::string& path) override {
        if (preloadDelay.count() > 0) std::this_thread::sleep_for(preloadDelay);   // a slow decode
        std::lock_guard<std::mutex> guard(lock_);
        mixerPreloads_.push_back(path);
        return path.find('#') == std::string::npos;  // this "mixer" cannot take the sharps
    }
    bool enginePreload(const std::string& path) override {
        std::lock_guard<std::mutex> guard(lock_);
        enginePreloads_.push_back(path);
        return true;
    }
    void mixerPreloadFinished() override {
        std::lock_guard<std::mutex> guard(lock_);
        finishedAfter_.push_back(mixerPreloads_.size());
        changed_.notify_all();
    }

    // Waits until the fallback has played `count` notes; returns what it played.
    std::vector<Sound> waitEngine(size_t count) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return engine_.size() >= count; });
        return engine_;
    }
    bool waitPreloadFinished() {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !finishedAfter_.empty(); });
    }
    std::vector<std::string> mixerPreloads() {
        std::lock_guard<std::mutex> guard(lock_);
        return mixerPreloads_;
    }
    std::vector<std::string> enginePreloads() {
        std::lock_guard<std::mutex> guard(lock_);
        return enginePreloads_;
    }
    std::vector<size_t> finishedAfter() {
        std::lock_guard<std::mutex> guard(lock_);
        return finishedAfter_;
    }

    bool acceptMixer = true;
    std::chrono::milliseconds preloadDelay{0};   // set before a preload starts
    std::vector<Sound> mixer;  // main thread only

private:
    const double* clock_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Sound> engine_;
    std::vector<std::string> mixerPreloads_, enginePreloads_;
    std::vector<size_t> finishedAfter_;
};

constexpr float kFrame = 1.0f / 60.0f;

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        KNoteOutput::setCurrent(&out);
        KNoteOutput::setScheduler(&scheduler);
    }
    void TearDown() override {
        stopTimers();
        KNoteOutput::setCurrent(nullptr);
        KNoteOutput::setScheduler(nullptr);
    }

    void frame(float dt) {
        scheduler.beginFrame();
        now += dt;
        player.UpdateTime(dt);
        scheduler.update(dt);
        eng::AutoreleasePool::current().drain();
    }
    // The scheduler hands a target it lets go of to the frame's pool.
    void stopTimers() {
        scheduler.unscheduleAll();
        eng::AutoreleasePool::current().drain();
    }
    void runFor(double seconds, float dt = kFrame) {
        double end = now + seconds;
        while (now + 1e-9 < end) frame(dt);
    }

    double now = 0;
    eng::Scheduler scheduler;
    RecordingOutput out{&now};
    KMusicPlayer player;
};

struct Expected {
    const char* note;
    double at;  // seconds after the reference point
};

// Every expected note sounds, in order, no earlier than its time and within `slack` after it.
void expectSounds(const std::vector<Sound>& got, const std::vector<Expected>& want, double origin, double slack,
                  const std::string& what) {
    std::vector<std::string> gotNotes, wantNotes;
    for (const Sound& s : got) gotNotes.push_back(s.note);
    for (const Expected& e : want) wantNotes.push_back(e.note);
    ASSERT_EQ(gotNotes, wantNotes) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        double offset = got[i].at - origin;
        EXPECT_GE(offset, want[i].at - 1e-6) << what << ": note " << i << " (" << want[i].note << ") early";
        EXPECT_LE(offset, want[i].at + slack + 1e-6) << what << ": note " << i << " (" << want[i].note << ") late";
    }
}

TEST_F(Playback, EveryPlayStyleSpreadsItsNotesOverTheCell) {
    struct Case {
        const char* text;
        int bpm;
        std::vector<Expected> sounds;  // seconds after the first note
    };
    const double t145 = 60.0 / 145.0;  // one beat at 145 bpm
    const Case cases[] = {
        {"c1[K]", 120, {{"c1", 0}}},
        {"!e2[L]", 120, {{"e2", 0}}},
        {"(c1.f1.a1)[J]", 120, {{"c1", 0}, {"f1", 0}, {"a1", 0}}},
        {"(c1.Q)[K]", 120, {{"c1", 0}}},  // a rest symbol never sounds
        {"QR", 120, {}},
        // Legato, two links: thirds of the cell (2 beats at 145 bpm).
        {"(c1~e1~g1)[J]", 145, {{"c1", 0}, {"e1", 2 * t145 / 3}, {"g1", 4 * t145 / 3}}},
        {"(c1@e1@g1@c2)[K]", 120, {{"c1", 0}, {"e1", 0.125}, {"g1", 0.25}, {"c2", 0.375}}},
        {"(c1$c1)[J]", 120, {{"c1", 0}, {"c1", 0.5}}},
        // A chord link inside a stepped group sounds with the step before it.
        {"(c1.e1@g1)[K]", 120, {{"c1", 0}, {"e1", 0}, {"g1", 0.25}}},
        // Mixed separators: the last one (arpeggio) decides, with one step; g1 is never reached.
        {"(c1~e1@g1)[J]", 120, {{"c1", 0}, {"e1", 0.5}}},
        // Appoggiaturas crowd into 30% (long) or 15% (short) of the cell.
        {"(d1%c1)[K]", 120, {{"d1", 0}, {"c1", 0.15}}},
        {"(d1%e1%c1)[J]", 120, {{"d1", 0}, {"e1", 0.15}, {"c1", 0.3}}},
        {"(d1!c1)[K]", 120, {{"d1", 0}, {"c1", 0.075}}},
        // Alternation every 80 ms: 1 + unsigned(12.5 * D - 1) + 1 notes.
        {"(c1&e1)[K]", 120,
         {{"c1", 0}, {"e1", 0.08}, {"c1", 0.16}, {"e1", 0.24}, {"c1", 0.32}, {"e1", 0.40}, {"c1", 0.48}}},
        {"(c1^e1)[L]", 120, {{"c1", 0}, {"e1", 0.08}, {"c1", 0.16}, {"e1", 0.24}}},
        {"(c1&e1&g1)[K]", 120, {}},  // alternation needs exactly two notes
    };
    for (const Case& c : cases) {
        Parsed parsed(c.text);
        ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.error;
        ASSERT_EQ(parsed.cells.size(), 1u) << c.text;
        out.mixer.clear();
        player.SetBpm(c.bpm);
        player.AddCell(parsed.cells[0]);
        runFor(2.0);
        EXPECT_TRUE(player.GetCells().empty()) << c.text << ": the cell leaves the player once started";
        double first = out.mixer.empty() ? 0 : out.mixer[0].at;
        // A step timer fires on the first frame that reaches its time.
        expectSounds(out.mixer, c.sounds, first, kFrame, c.text);
        stopTimers();
    }
}

TEST_F(Playback, ABlockPlaysItsCellsInRhythmWithTheirAccompaniment) {
    Parsed touch("c1[K],d1[L],e1[L]");
    Parsed accompany("g1[M],a1[M]");
    ASSERT_TRUE(touch.ok && accompany.ok);
    // g1 belongs to the second cell, 8 ticks in; a1 to the first, at its start.
    touch.cells[1]->AttatchLowCells(accompany.cells[0], 8);
    touch.cells[0]->AttatchLowCells(accompany.cells[1], 0);
    KMusicBlock block;
    for (KMusicCell* cell : touch.cells) block.AddCell(cell);

    player.SetBpm(120);
    block.Play(&player, -1);
    runFor(1.5);
    // Seconds after the tap; each lands on the first frame at or after its time.
    expectSounds(out.mixer, {{"c1", 0}, {"a1", 0}, {"d1", 0.5}, {"g1", 0.625}, {"e1", 0.75}}, 0, kFrame,
                 "block -1 at 120 bpm");
    EXPECT_TRUE(player.GetCells().empty());

    // Played again once the first playing is over, the block sounds the same way again.
    out.mixer.clear();
    double tap = now;
    block.Play(&player, -1);
    runFor(1.5);
    expectSounds(out.mixer, {{"c1", 0}, {"a1", 0}, {"d1", 0.5}, {"g1", 0.625}, {"e1", 0.75}}, tap, kFrame,
                 "second play");
}

TEST_F(Playback, DueTimeEdges) {
    Parsed parsed("c1[K],e1[K]");
    ASSERT_TRUE(parsed.ok);
    KMusicCell* first = parsed.cells[0];
    KMusicCell* late = parsed.cells[1];

    // Start time 0 sounds in the first update, even one of zero length.
    player.SetBpm(120);
    player.AddCell(first);
    frame(0.0f);
    ASSERT_EQ(out.mixer.size(), 1u);

    // Due at 32 ticks: at 60 bpm that is 1 s away; after 0.5 s a change to 240 bpm makes it
    // overdue, and the zero-length update right after the change sounds it without moving time.
    out.mixer.clear();
    late->SetStartTime(32);
    player.SetBpm(60);
    player.AddCell(late);
    runFor(0.5, 0.25f);
    EXPECT_TRUE(out.mixer.empty()) << "not due yet at 60 bpm";
    EXPECT_FLOAT_EQ(late->GetElapsed(), 0.5f);
    player.SetBpm(240);
    player.UpdateTime(0.0f);
    ASSERT_EQ(out.mixer.size(), 1u) << "re-evaluated at the new tempo";
    EXPECT_EQ(out.mixer[0].note, "e1");
    EXPECT_TRUE(player.GetCells().empty());
}

TEST_F(Playback, CellsWaitForTheirAccompanimentAndUnparsedCellsNeverLeave) {
    Parsed rest("U");
    Parsed accompany("c1[K]");
    ASSERT_TRUE(rest.ok && accompany.ok);
    rest.cells[0]->AttatchLowCells(accompany.cells[0], 8);  // 0.125 s at 120 bpm
    player.SetBpm(120);
    player.AddCell(rest.cells[0]);
    frame(0.05f);
    EXPECT_EQ(player.GetCells().size(), 1u) << "the rest is done, its accompaniment is not";
    frame(0.05f);
    EXPECT_EQ(player.GetCells().size(), 1u);
    frame(0.05f);
    EXPECT_TRUE(player.GetCells().empty());
    ASSERT_EQ(out.mixer.size(), 1u);
    EXPECT_EQ(rest.cells[0]->GetElapsed(), 0.0f) << "reset on leaving";
    EXPECT_FALSE(accompany.cells[0]->IsDone()) << "the reset reaches the accompaniment";

    KMusicCell* never = new KMusicCell();  // play flag 0
    player.AddCell(never);
    runFor(1.0, 0.1f);
    EXPECT_EQ(player.GetCells().size(), 1u);
    EXPECT_EQ(out.mixer.size(), 1u);
    never->release();
}

TEST_F(Playback, TappingAgainRestartsTheStepsFromTheFirstNote) {
    Parsed parsed("(c1~e1~g1)[J]");  // 1 s at 120 bpm: steps at 1/3 and 2/3 s
    ASSERT_TRUE(parsed.ok);
    KMusicBlock block;
    block.AddCell(parsed.cells[0]);
    player.SetBpm(120);
    block.Play(&player, 0);
    runFor(0.5);
    double again = now;
    block.Play(&player, 0);
    runFor(1.5);
    // The old timer's g1 (due at 2/3 s) must not sound, nor lend the new steps its time.
    ASSERT_GE(out.mixer.size(), 2u);
    std::vector<Sound> first(out.mixer.begin(), out.mixer.begin() + 2);
    std::vector<Sound> second(out.mixer.begin() + 2, out.mixer.end());
    expectSounds(first, {{"c1", 0}, {"e1", 1.0 / 3}}, first[0].at, kFrame, "first tap");
    ASSERT_FALSE(second.empty());
    EXPECT_LE(second[0].at - again, kFrame + 1e-6) << "the second tap sounds on the next frame";
    expectSounds(second, {{"c1", 0}, {"e1", 1.0 / 3}, {"g1", 2.0 / 3}}, second[0].at, kFrame, "second tap");
}

TEST_F(Playback, RefusedNotesGoToTheFallbackWithTheCellGain) {
    Parsed chord("(c1.e1.Q)[K]");
    Parsed legato("(f1~a1)[K]");
    Parsed single("g1[K]");
    ASSERT_TRUE(chord.ok && legato.ok && single.ok);
    player.SetBpm(120);

    // Accepted notes stay with the mixer.
    out.acceptMixer = true;
    player.AddCell(chord.cells[0]);
    runFor(0.1);
    EXPECT_EQ(out.mixer.size(), 2u);

    // Refused: every note, stepped ones too, reaches the engine's sound facility in order,
    // at the cell's gain (the mixer's fixed gain does not apply there).
    out.acceptMixer = false;
    chord.cells[0]->setGain(0.6f);
    legato.cells[0]->setGain(0.25f);
    player.AddCell(chord.cells[0]);
    player.AddCell(legato.cells[0]);
    runFor(0.5);
    single.cells[0]->GetSymbols()[0]->SimplePlay();  // the plain form plays at gain 1
    std::vector<Sound> played = out.waitEngine(5);
    // Had the accepted chord leaked to the fallback, it would come first.
    ASSERT_EQ(played.size(), 5u);
    const std::vector<std::pair<std::string, float>> want = {
        {"c1", 0.6f}, {"e1", 0.6f}, {"f1", 0.25f}, {"a1", 0.25f}, {"g1", 1.0f}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(played[i].note, want[i].first) << i;
        EXPECT_FLOAT_EQ(played[i].gain, want[i].second) << i;
    }
}

TEST_F(Playback, FallbackThreadLosesNothingFromManyProducers) {
    constexpr int kPerThread = 300;
    {
        PlayerThread fallback;
        auto produce = [&](const char* note) {
            for (int i = 0; i < kPerThread; ++i) fallback.add_playlist(std::string("res/music/") + note + ".mp3", static_cast<float>(i));
        };
        std::thread a(produce, "c1"), b(produce, "d1");
        a.join();
        b.join();
        std::vector<Sound> played = out.waitEngine(2 * kPerThread);
        ASSERT_EQ(played.size(), static_cast<size_t>(2 * kPerThread));
        float nextC = 0, nextD = 0;
        for (const Sound& s : played) {
            float& next = s.note == "c1" ? nextC : nextD;
            EXPECT_FLOAT_EQ(s.gain, next) << s.note << " out of order";
            next = s.gain + 1;
        }
    }  // joins the thread
}

TEST_F(Playback, ManagerPreloadsAllNotesHalfASecondAfterStart) {
    auto* manager = new CMusicManager();
    for (int i = 0; i < 9; ++i) {
        scheduler.beginFrame();
        scheduler.update(0.05f);
        eng::AutoreleasePool::current().drain();
    }
    EXPECT_TRUE(out.mixerPreloads().empty()) << "0.45 s: not yet";
    scheduler.beginFrame();
    scheduler.update(0.05f);
    eng::AutoreleasePool::current().drain();
    ASSERT_TRUE(out.waitPreloadFinished());

    std::vector<std::string> all, sharps;
    for (int i = 0; i < KMusicNoteTable::kNoteCount; ++i) {
        std::string path = std::string("res/music/") + KMusicNoteTable::GetName(i) + ".mp3";
        all.push_back(path);
        if (path.find('#') != std::string::npos) sharps.push_back(path);
    }
    EXPECT_EQ(out.mixerPreloads(), all) << "every note, in table order";
    EXPECT_EQ(out.enginePreloads(), sharps) << "the engine takes exactly what the mixer refused";
    EXPECT_EQ(out.finishedAfter(), std::vector<size_t>{88}) << "finished once, after the last note";

    // Songs are built once and never null, even without rows.
    CMusicDeduce* song = manager->LoadMusic(98765);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(manager->LoadMusic(98765), song);
    EXPECT_TRUE(song->GetMusicBuilders().empty());
    manager->release();
}

TEST_F(Playback, StoppedPreloadLeavesTheOutputAloneOnceTheStopReturns) {
    out.preloadDelay = std::chrono::milliseconds(10);
    auto* manager = new CMusicManager();
    manager->initMusic(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_TRUE(CMusicManager::StopPreload(5.0));
    EXPECT_EQ(CMusicManager::GetPreloadState(), CMusicManager::kPreloadStopped);
    const size_t loaded = out.mixerPreloads().size();
    EXPECT_GT(loaded, 0u);
    EXPECT_LT(loaded, static_cast<size_t>(KMusicNoteTable::kNoteCount)) << "the rest of the notes are not loaded";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(out.mixerPreloads().size(), loaded) << "no note after the stop returned";
    EXPECT_TRUE(out.finishedAfter().empty()) << "a stopped preload does not report itself finished";
    manager->release();
}

}  // namespace
