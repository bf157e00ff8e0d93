// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The long tile: the light column grows with the hold, the finished look with its "+" score
// and perfect flash, and the accompaniment marks and dot.
#include <cmath>

#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/DisplayTaskNode.h"
#include "BattleViewRig.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

using namespace viewtest;

namespace {

class BattleLongTile : public BattleViewTest {
protected:
    // A 3-row long tile as the first song row; the run started and the tile at the line.
    void startLong(const std::string& touch = "c1[KL]", const std::string& accompany = "",
                   int longTicks = 1000) {
        start(Song().add(touch + ";" + std::string(kSingles), accompany, 120, 0.5f, 0, 0, longTicks));
        showScene();
        frames(1);
        tapNext();
        while (row(0)->getType() != ROW_LONG && row(0)->getType() != ROW_ACCOMPANY) frames(1);
        view_ = dynamic_cast<LongRowLayer*>(tableView()->getRows().front());
        ASSERT_NE(view_, nullptr);
    }
    void press() { touch(eng::TouchPhase::Began, 4, cellCentre(0, columnOf(row(0)))); }
    void lift() { touch(eng::TouchPhase::Ended, 4, cellCentre(0, columnOf(row(0)))); }
    // Hold in rows as the view sees it this frame.
    float held() const {
        const RowNode* r = view_->getBindNode();
        if (!r->getIsTouched()) return 0.0f;
        const float now = field()->getMovedDistance() +
                          (main_->getClock() - field()->getLastUpdateTime()) * field()->getSpeed();
        const float end = r->getTouchFinDis() > -9000 ? r->getTouchFinDis() : now;
        return std::max(end - r->getTouchBeginDis(), 0.0f);
    }
    LongRowLayer* view_ = nullptr;
};

}  // namespace

TEST_F(BattleLongTile, LightGrowsWithTheHoldAndStaysWhereTheFingerLifted) {
    startLong();
    EXPECT_TRUE(view_->getHead()->isVisible());
    EXPECT_FALSE(view_->getTileLight()->isVisible());
    press();
    frames(1);
    ASSERT_TRUE(view_->getBindNode()->getIsTouched());
    for (int k = 0; k < 3; ++k) {
        frames(6);
        const float h = held();
        EXPECT_GT(h, 0.5f);
        EXPECT_FALSE(view_->getHead()->isVisible());
        EXPECT_TRUE(view_->getLight()->isVisible());
        EXPECT_NEAR(view_->getTileLight()->getScaleY(), h - 26 / rh(), 1e-3);
        // The hold light sits on the top cell of the held part.
        EXPECT_NEAR(view_->getLight()->getPositionY(), view_->getPositionY() + (h - 1) * rh(), 1e-2);
        EXPECT_NEAR(view_->getTileLight()->getPositionY(), view_->getPositionY(), 1e-3);
    }
    lift();
    frames(1);
    const float released = held();
    const float scale = view_->getTileLight()->getScaleY();
    frames(6);
    EXPECT_FLOAT_EQ(held(), released);
    EXPECT_FLOAT_EQ(view_->getTileLight()->getScaleY(), scale);
    EXPECT_FALSE(view_->getFinish()->isVisible());
    // The points the early release booked stay on the tile.
    EXPECT_TRUE(view_->getNumber()->isVisible());
    EXPECT_EQ(view_->getNumber()->getString(), "+" + std::to_string(static_cast<int>(std::floor(released + 0.5f))));
}

// The hold's worth shows while the finger is down, not only when the tile is finished: the
// count rises with each half row held, just above the hold.
TEST_F(BattleLongTile, TheRunningPointsRideAboveTheHold) {
    startLong();
    press();
    frames(1);
    ASSERT_TRUE(view_->getBindNode()->getIsTouched());
    int last = 0;
    while (held() < view_->getBindNode()->getHeight() - 0.1f) {
        frames(1);
        const int points = static_cast<int>(std::floor(held() + 0.5f));
        eng::Label* number = view_->getNumber();
        if (points < 1) {
            EXPECT_FALSE(number->isVisible()) << "nothing worth showing yet at " << held();
            continue;
        }
        ASSERT_TRUE(number->isVisible()) << held();
        EXPECT_EQ(number->getString(), "+" + std::to_string(points));
        EXPECT_GT(number->getPositionY(), view_->getLight()->getPositionY()) << "above the hold light";
        EXPECT_GE(points, last);
        last = points;
    }
    EXPECT_GE(last, 2);
}

TEST_F(BattleLongTile, HeldToTheEndShowsTheScoreAndTheFlash) {
    startLong();
    press();
    frames(1);
    ASSERT_TRUE(view_->getBindNode()->getIsTouched());
    while (held() < view_->getBindNode()->getHeight()) frames(1);
    frames(1);
    eng::Label* number = view_->getNumber();
    EXPECT_EQ(number->getString(), "+4");  // height 3, plus one
    EXPECT_TRUE(number->isVisible());
    EXPECT_TRUE(view_->getFinish()->isVisible());
    EXPECT_FALSE(view_->getBlackTile()->isVisible());
    ASSERT_EQ(view_->getBindNode()->getTasks().size(), 2u);  // the press and the completion
    const float done = view_->getBindNode()->getTasks().back()->getTaskTime();
    EXPECT_FLOAT_EQ(done, main_->getClock() - 1.0f / 60);

    // The flash, by the frame: shrunk at once, then the second flash fades in 0.1 s and the
    // first with the light column by 0.14 s.
    EXPECT_FLOAT_EQ(view_->getPerfect1()->getScaleX(), 1.0f);
    frames(2);  // 0.05 s after completion
    const float t = main_->getClock() - done;
    const float a2 = (0.09f - (t - 0.01f)) / 0.09f;
    EXPECT_EQ(battleview::pictureOf(view_->getPerfect2())->getOpacity(), static_cast<uint8_t>(a2 * 255));
    EXPECT_GT(number->getScale(), 1.0f);  // popping
    frames(10);
    EXPECT_EQ(battleview::pictureOf(view_->getPerfect1())->getOpacity(), 0);
    EXPECT_EQ(battleview::pictureOf(view_->getPerfect2())->getOpacity(), 0);
    EXPECT_EQ(battleview::pictureOf(view_->getTileLight())->getOpacity(), 0);
    // Fading out over 0.5 s (the row leaves the table before the fade ends).
    const float since = main_->getClock() - done;
    EXPECT_NEAR(number->getOpacity(), 255 * (1 - since / 0.5f), 12);
    EXPECT_EQ(view_->getBindNode()->getTasks().size(), 2u);  // recorded once
}

TEST_F(BattleLongTile, AccompanimentMarksShowWhileHeldAndEachGainedNoteFlashesOnce) {
    startLong("g1[J]", "c[L],e[L],f[L],a[L]", -1);
    auto* view = dynamic_cast<AccompnyRowLayer*>(view_);
    ASSERT_NE(view, nullptr);
    auto visibleMarks = [&] {
        int n = 0;
        for (eng::Sprite* m : view->getNotes()) n += m->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(visibleMarks(), 0);
    press();
    frames(2);
    const std::vector<BounusRowNode*> marks = view->getBindNode()->getBounus();
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_GT(visibleMarks(), 0);
    // Every gained note has been shown by the next frame; none stays merely gained.
    for (int k = 0; k < 120 && held() < view->getBindNode()->getHeight(); ++k) {
        frames(1);
        for (BounusRowNode* m : marks) EXPECT_NE(m->getGain(), BONUS_GAINED);
    }
    int shown = 0;
    for (BounusRowNode* m : marks) shown += m->getGain() == BONUS_SHOWN ? 1 : 0;
    EXPECT_GE(shown, 3);
    frames(2);
    EXPECT_EQ(visibleMarks(), 0);  // complete: the marks go
}
