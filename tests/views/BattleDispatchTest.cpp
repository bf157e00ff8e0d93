// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Touches dispatched between frames, the moment they arrive (the host's way), against the same
// touches delivered by the frame's own dispatch: a touch dispatched after frame k has been
// drawn is stamped with frame k's clock, the frame on screen, and judged at once, as one
// delivered by frame k + 1's dispatch is judged just before that frame's update. Judgement goes
// by order, so every tile kind comes out the same, note for note, and a run ended by a wrong
// tap ends in the same frame; only the notes sound sooner.
#include <set>

#include "BattleViewRig.h"

using namespace viewtest;

namespace {

struct Trace {
    std::vector<std::string> notes;
    std::vector<std::pair<int, int>> judged;  // (row kind, result lattice) per row, as each finished
    int score = 0;
    int innings = 0;
    bool dead = false;
    int frames = 0;
    int pressDispatches = 0;   // between frames: dispatches holding a press
    int soundedAtDispatch = 0; // of those, the ones whose note sounded before the next frame
    float fatalStamp = -1;     // the clock a wrong tap was stamped with
    float shownAt = -1;        // the clock of the last frame the table drew before its end
};

class BetweenFrames : public BattleViewTest {
protected:
    // Plays the song by looking at the table each frame, as the autoplay bot does: the lowest
    // untouched row is pressed (both halves of a double, one column of a big tile, a long tile
    // held until its height has scrolled past), each press released on the next frame.
    // `betweenFrames`: the touches decided before frame k are dispatched once frame k has been
    // drawn; otherwise they are queued for frame k's own dispatch.
    // `wrongTapAfter`: once that many rows are played, a white cell of the next row is pressed.
    Trace play(bool betweenFrames, int rowsToPlay, int wrongTapAfter = -1) {
        start(Song().add("c1[L];5<c1[L],e1[L]>;3<c1[L],d1[L],e1[L]>;c1[KL];" + std::string(kSingles), "", 120,
                         0.5f, 0, 0, 1000));
        showScene();
        frames(1);
        Trace trace;
        std::vector<std::pair<int, RowNode*>> held;  // touch id, row
        std::vector<int> tapped;                     // ids to lift next frame
        RowNode* pending = nullptr;
        int nextId = 1, played = 0;
        bool wrongTapSent = false;
        eng::EventDispatcher* input = director()->getEventDispatcher();
        struct Touch {
            eng::TouchPhase phase;
            int id;
            eng::Vec2 at;
        };
        std::vector<Touch> later;  // decided before frame k, delivered after it
        auto send = [&](eng::TouchPhase phase, int id, eng::Vec2 at) {
            if (betweenFrames)
                later.push_back({phase, id, at});
            else
                input->queueTouch(phase, id, at);
        };
        for (int frame = 0; frame < 2400 && !field()->getIsDead(); ++frame) {
            bool pressed = false;
            for (int id : tapped) send(eng::TouchPhase::Ended, id, eng::Vec2(1, 1));
            tapped.clear();
            for (auto it = held.begin(); it != held.end();) {
                const float m = field()->getMovedDistanceAt(tableView()->getLastTime());
                if (m - it->second->getTouchBeginDis() < it->second->getHeight() + 0.05f) {
                    ++it;
                    continue;
                }
                send(eng::TouchPhase::Ended, it->first, eng::Vec2(1, 1));
                it = held.erase(it);
            }
            if (pending && pending->getIsTouched()) {
                trace.judged.emplace_back(pending->getType(), pending->getResultLat());
                // Every correct tap so far was stamped with the clock of a frame on screen when
                // presses were dispatched.
                if (betweenFrames) {
                    for (float t : field()->getTouchList()) {
                        EXPECT_TRUE(pressClocks_.count(t)) << "tap at " << t << ", row kind " << pending->getType();
                    }
                }
                pending = nullptr;
                ++played;
            }
            if (!pending && played == wrongTapAfter) {
                for (int i = 0; i < table()->getSize() && !pressed; ++i) {
                    RowNode* r = row(i);
                    if (r->getIsTouched()) continue;
                    for (int c = 0; c < 4 && !pressed; ++c) {
                        if (r->getLattice() & (1u << c)) continue;
                        const int id = nextId++;
                        pressed = true;
                        send(eng::TouchPhase::Began, id, cellCentre(i, c));
                        tapped.push_back(id);
                    }
                }
                wrongTapAfter = -1;
                wrongTapSent = true;
            } else if (!pending && played < rowsToPlay) {
                for (int i = 0; i < table()->getSize(); ++i) {
                    RowNode* r = row(i);
                    if (r->getIsTouched()) continue;
                    unsigned lattice = r->getLattice();
                    if (r->getType() == ROW_BIG) lattice &= ~(lattice - 1);
                    for (int c = 0; c < 4; ++c) {
                        if (!(lattice & (1u << c))) continue;
                        const int id = nextId++;
                        pressed = true;
                        send(eng::TouchPhase::Began, id, cellCentre(i, c));
                        if (r->getType() == ROW_LONG)
                            held.emplace_back(id, r);
                        else
                            tapped.push_back(id);
                    }
                    // A big tile takes a tap a frame until its count is done.
                    if (r->getType() != ROW_BIG || r->getTouchTimes() <= 1) pending = r;
                    break;
                }
            }
            if (betweenFrames) {
                frames(1);
                if (wrongTapSent) trace.fatalStamp = tableView()->getLastTime();
                if (pressed) pressClocks_.insert(main_->getClock());
                for (const Touch& t : later) input->queueTouch(t.phase, t.id, t.at);
                later.clear();
                const size_t heard = notes_.notes.size();
                input->dispatchQueued();
                if (pressed) ++trace.pressDispatches;
                if (pressed && notes_.notes.size() > heard) ++trace.soundedAtDispatch;
            } else {
                frames(1);   // its dispatch follows the frame's update
                if (wrongTapSent) trace.fatalStamp = tableView()->getLastTime();
            }
            wrongTapSent = false;
            ++trace.frames;
        }
        frames(3);   // the end shows
        trace.shownAt = tableView()->getLastTime();
        trace.notes = notes_.notes;
        trace.score = settlement_.GetScore();
        trace.innings = settlement_.GetInnings();
        trace.dead = field()->getIsDead();
        return trace;
    }
    std::set<float> pressClocks_;
};

TEST_F(BetweenFrames, EveryTileKindIsJudgedAsWhenQueuedForTheFrame) {
    const Trace queued = play(false, 9);
    TearDown();
    notes_.notes.clear();
    SetUp();
    const Trace between = play(true, 9);

    ASSERT_EQ(queued.judged.size(), 9u);
    std::vector<int> kinds;
    for (const auto& [kind, lattice] : queued.judged) kinds.push_back(kind);
    for (int kind : {ROW_SINGLE, ROW_DOUBLE, ROW_BIG, ROW_LONG})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end())
            << "the song plays row kind " << kind;

    EXPECT_EQ(between.judged, queued.judged) << "the same rows, the same columns";
    EXPECT_EQ(between.notes, queued.notes) << "the same notes in the same order";
    EXPECT_EQ(between.score, queued.score);
    EXPECT_GT(queued.score, 9) << "the double and the long tile earn more than a point";
    EXPECT_EQ(between.innings, queued.innings);
    EXPECT_TRUE(queued.dead && between.dead) << "both runs end on the first row left unplayed";
    EXPECT_EQ(between.frames, queued.frames) << "in the same frame";
    // The battle's first tap starts the clock in the next frame's update; every later press
    // sounds its note the moment it is dispatched.
    EXPECT_GE(between.pressDispatches, 9);
    EXPECT_EQ(between.soundedAtDispatch, between.pressDispatches - 1);
}

TEST_F(BetweenFrames, AWrongTapEndsTheRunInTheSameFrame) {
    const Trace queued = play(false, 9, 4);
    TearDown();
    notes_.notes.clear();
    SetUp();
    const Trace between = play(true, 9, 4);

    ASSERT_TRUE(queued.dead && between.dead);
    EXPECT_EQ(queued.judged.size(), 4u) << "the run ends at the wrong tap";
    EXPECT_EQ(between.judged, queued.judged);
    EXPECT_EQ(between.notes, queued.notes);
    EXPECT_EQ(between.score, queued.score);
    EXPECT_EQ(between.frames, queued.frames);
    // The frame that judged the tap still draws the table; the end shows from the next one.
    ASSERT_GE(queued.fatalStamp, 0);
    ASSERT_GE(between.fatalStamp, 0);
    EXPECT_NEAR(queued.shownAt - queued.fatalStamp, 1.0f / 60, 1e-4);
    EXPECT_NEAR(between.shownAt - between.fatalStamp, 1.0f / 60, 1e-4);
}

// START and the row after it pressed at the same instant (a player's two fingers, or a key
// and the next column's): the first tap starts the battle and the second is judged right
// after it, the same whichever way the touches are delivered. A double row taken before the
// table has moved used to lose its first half and scroll away.
TEST_F(BetweenFrames, StartAndTheNextRowPressedAtOnceAreBothTaken) {
    struct Case {
        const char* name;
        std::string song;
        RowType next;
    };
    const Case cases[] = {
        {"a single row next", kSingles, ROW_SINGLE},
        {"a double row next", std::string("5<c1[L],e1[L]>;") + kSingles, ROW_DOUBLE},
    };
    for (const Case& c : cases) {
        for (const bool betweenFrames : {false, true}) {
            const std::string name = std::string(c.name) + (betweenFrames ? ", between frames" : ", in the frame");
            SetUp();
            start(Song().add(c.song, "", 120, 0.5f, 0, 0, 1000));
            showScene();
            frames(2);
            std::vector<int> rows;
            for (int i = 0; i < table()->getSize() && rows.size() < 2; ++i)
                if (!row(i)->getIsTouched()) rows.push_back(i);
            ASSERT_EQ(rows.size(), 2u) << name;
            std::vector<eng::TouchPoint> points;
            // The row after START high in its cell: its middle lies within the reach an
            // untouched START row has above it.
            for (int i : rows)
                for (int k = 0; k < 4; ++k)
                    if (row(i)->getLattice() & (1u << k))
                        points.push_back({static_cast<int>(points.size()) + 1,
                                          cellCentre(i, k) + eng::Vec2(0, i == rows[0] ? 0.f : rh() * 0.4f)});
            // Held: the rows scroll away and leave the table while the run goes on.
            eng::RefPtr<RowNode> first(row(rows[0]));
            eng::RefPtr<RowNode> second(row(rows[1]));
            ASSERT_EQ(second->getType(), c.next) << name;
            eng::EventDispatcher* input = director()->getEventDispatcher();
            if (betweenFrames) {
                frames(1);
                input->queueTouches(eng::TouchPhase::Began, points);
                input->dispatchQueued();
            } else {
                input->queueTouches(eng::TouchPhase::Began, points);
            }
            frames(1);
            input->queueTouches(eng::TouchPhase::Ended, points);
            frames(30);
            EXPECT_FALSE(field()->getIsDead()) << name;
            EXPECT_TRUE(first->getIsTouched()) << name << ": START";
            EXPECT_TRUE(second->getIsTouched()) << name << ": the row after it";
            EXPECT_EQ(field()->getPhase(), PHASE_RUNNING) << name;
            TearDown();
        }
    }
}

// The pause overlay pauses the battle's layer and stops its clock. A touch that still reaches
// the table then must wait for the update that resumes the battle: judged between frames, it
// would run at a clock that no longer moves and sound its note under the overlay.
TEST_F(BetweenFrames, ATouchUnderAPausedBattleWaitsForTheResume) {
    start(Song().add(std::string(kSingles), "", 120, 0.5f, 0, 0, 1000));
    showScene();
    frames(1);
    tapNext();
    frames(3);
    ASSERT_EQ(field()->getPhase(), PHASE_RUNNING);
    int next = -1;
    for (int i = 0; i < table()->getSize() && next < 0; ++i)
        if (!row(i)->getIsTouched()) next = i;
    ASSERT_GE(next, 0);
    RowNode* waiting = row(next);
    const size_t heard = notes_.notes.size();
    main_->pause();
    eng::EventDispatcher* input = director()->getEventDispatcher();
    input->queueTouch(eng::TouchPhase::Began, 7, cellCentre(next, columnOf(waiting)));
    input->dispatchQueued();
    EXPECT_FALSE(waiting->getIsTouched()) << "judged while the battle is paused";
    EXPECT_EQ(notes_.notes.size(), heard) << "a note sounded under the pause";
    main_->resume();
    frames(1);
    EXPECT_TRUE(waiting->getIsTouched()) << "the resumed update judges the touch";
    input->queueTouch(eng::TouchPhase::Ended, 7, cellCentre(next, columnOf(waiting)));
    frames(1);
}

}  // namespace
