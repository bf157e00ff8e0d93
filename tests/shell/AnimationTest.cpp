// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The battle's background and bridge animations: playing, keeping loops by id, stopping, and
// the shipped Animation.csv rows with their scene files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/CAnimationManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {

namespace fs = std::filesystem;

// Ids of the shipped table.
constexpr int kDuskLoop = 1;
constexpr int kNightLoop = 4;
constexpr int kRippleBridge = 11;
// The tests need an id that the shipped table leaves out. If a row 7 is ever added, pick another
// free id here.
constexpr int kNoSuchRow = 7;

// The shipped resources on a 640 x 960 window, a running scene with one parent node for the
// animations, and the log captured.
class AnimationTest : public ::testing::Test {
protected:
    // The order matters. The resource root and search paths come before LoadData, so the table is
    // looked up in the shipped assets, and the log sink goes in last, so log_ holds nothing from
    // the set-up when a test body starts.
    void SetUp() override {
        eng::FileUtil& fu = eng::FileUtil::instance();
        savedRoot_ = fu.resourceRoot();
        fu.setResourceRoot(NB_DEFAULT_ASSETS_DIR);
        fu.addSearchPath("res");
        fu.addSearchPath("res/Animation");
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which TearDown deletes whole.
        home_ = fs::temp_directory_path() / ("nb_anim_" + std::to_string(::getpid()));
        fs::create_directories(home_);
        fu.setWritablePath(home_.string());

        CDataManager::GetInstance()->LoadData(DB_ANIMATION, "Animation.csv");
        const char* table = CDataManager::GetInstance()->getDataFile(DB_ANIMATION);
        // The data manager outlives a single test, so a table registered earlier in this process
        // could still be the one in use. A failed assertion here skips the test body, but TearDown
        // still runs, which is why savedRoot_ is taken before anything can fail.
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(fs::path(table), fs::path(NB_DEFAULT_ASSETS_DIR) / "res/DB/Animation.csv")
            << "another test registered a different animation table first";

        director()->reset();
        director()->setDesignResolutionSize(640, 960);
        director()->runWithScene(eng::Scene::create());
        parent_ = eng::Node::create();
        director()->getRunningScene()->addChild(parent_);

        // The lambda captures this, so the sink must be removed before the fixture is destroyed.
        // The lock lets a line arrive from a thread other than the test's.
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        });
    }

    // The sink goes first because it writes into this fixture. The director then lets go of the
    // scene, and only after that is the pool drained, so that nodes waiting there are released
    // before the next test.
    void TearDown() override {
        eng::setLogSink({});
        director()->reset();
        eng::AutoreleasePool::current().drain();
        eng::FileUtil::instance().setResourceRoot(savedRoot_);
        // With an error_code, remove_all reports a failed deletion there instead of throwing out
        // of the tear-down.
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    static eng::Director* director() { return eng::Director::getInstance(); }
    // Every step is a fixed 1/60 s whatever the real time, so frames(60) is one second of
    // animation and the frame counts in the tests are repeatable.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->drawFrame(1.f / 60.f);
    }
    // Returns a copy made under the lock, so a caller can walk the lines while new ones are being
    // logged.
    std::vector<std::string> logLines() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    // Counts lines that contain the text, not occurrences. The match is a plain substring, so
    // callers keep the comma after an id: "unLoad: 1" would also count id 11, "unLoad: 1," does
    // not.
    int logCount(const std::string& text) {
        int n = 0;
        for (const std::string& line : logLines()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void clearLog() {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.clear();
    }

    // A plain pointer that holds no reference: the node lives as long as the running scene, or
    // another owner, keeps it.
    eng::Node* parent_ = nullptr;

private:
    std::string savedRoot_;
    fs::path home_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(AnimationTest, RowBecomesInfoOnceAndUnknownIdsGiveNull) {
    CAnimationManager manager;
    AniEffectInfo* night = manager.GetAnimation(kNightLoop);
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(manager.GetAnimation(kNightLoop), night) << "built once, then cached";
    EXPECT_EQ(night->getId(), kNightLoop);
    EXPECT_EQ(night->GetAni(), "BgLoopNight.csb");
    EXPECT_FLOAT_EQ(night->GetTime(), 6.0f);
    EXPECT_FLOAT_EQ(night->getLength(), 6.0f);
    EXPECT_EQ(night->getLevel(), 6);
    EXPECT_FLOAT_EQ(night->getLevelMin(), 1.0f);
    EXPECT_FLOAT_EQ(night->getLevelMax(), 3.5f);
    EXPECT_FLOAT_EQ(night->getUpgradeTime(), 6.0f);
    EXPECT_EQ(night->getUpgradeLevel(), 2);
    // The colour columns are hexadecimal: b4, 78, ff.
    EXPECT_EQ(night->getColorR(), 180);
    // Hexadecimal 78 is 7 * 16 + 8 = 120; a decimal reading would give 78 and fail here.
    EXPECT_EQ(night->getColorG(), 120);
    EXPECT_EQ(night->getColorB(), 255);

    EXPECT_EQ(manager.GetAnimation(kNoSuchRow), nullptr);
    EXPECT_EQ(manager.PlayerAnimation(parent_, kNoSuchRow, true), nullptr);
    EXPECT_EQ(parent_->getChildrenCount(), 0u);
    // The whole log is compared, so the GetAnimation calls above, for the known and the unknown
    // id, must have logged nothing. The one line comes from PlayerAnimation, which logs before it
    // gives up on the missing row.
    EXPECT_EQ(logLines(), std::vector<std::string>{"I -----Animation Load: 7, 1"})
        << "nothing beyond the load line";

    clearLog();
    // Without a parent nothing is played or kept under the id, yet the load line still appears.
    EXPECT_EQ(manager.PlayerAnimation(nullptr, kDuskLoop, true), nullptr);
    EXPECT_EQ(manager.GetPlaying(kDuskLoop), nullptr);
    EXPECT_EQ(logCount("-----Animation Load: 1, 1"), 1);
}

TEST_F(AnimationTest, PlayCentresAndStretchesOverTheWindowAndRunsTheTimeline) {
    CAnimationManager manager;
    eng::Node* node = manager.PlayerAnimation(parent_, kDuskLoop, true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParent(), parent_);
    EXPECT_FLOAT_EQ(node->getPositionX(), 320.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 480.f);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().y, 0.5f);
    // The two axes scale separately, about 2.37 across and 2 down, so the picture is stretched to
    // the window and its proportions are not kept.
    EXPECT_FLOAT_EQ(node->getScaleX(), 640.f / 270.f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 960.f / 480.f);
    // The scene covers the window exactly.
    const eng::Rect box = node->getBoundingBox();
    // The left edge is 320 - 0.5 * 270 * (640 / 270) = 0. The tolerance absorbs the rounding of
    // 640 / 270.
    EXPECT_NEAR(box.origin.x, 0.f, 0.01f);
    EXPECT_NEAR(box.origin.y, 0.f, 0.01f);
    EXPECT_NEAR(box.size.width, 640.f, 0.01f);
    EXPECT_NEAR(box.size.height, 960.f, 0.01f);
    EXPECT_EQ(logCount("-----Animation Load: 1, 1"), 1);

    eng::Node* clouds = node->getChildByName("loop");
    ASSERT_NE(clouds, nullptr);
    const float startX = clouds->getPositionX();
    frames(60);
    EXPECT_LT(clouds->getPositionX(), startX) << "the timeline moves the clouds";
    // Past the end of the 240-frame loop the timeline starts over instead of stopping.
    frames(200);
    // 260 frames have run by now, which is about frame 20 of the second pass.
    const float afterWrap = clouds->getPositionX();
    EXPECT_GT(afterWrap, -270.f / 2) << "back near the start after one pass";
    frames(5);
    EXPECT_LT(clouds->getPositionX(), afterWrap) << "still moving";
}

TEST_F(AnimationTest, ASecondLoopOfTheSameIdReplacesTheFirstAndStopRemovesIt) {
    CAnimationManager manager;
    // The RefPtr keeps the first node alive after the manager drops it, so its parent and its
    // actions can still be examined below.
    eng::RefPtr<eng::Node> first = manager.PlayerAnimation(parent_, kDuskLoop, true);
    ASSERT_TRUE(first);
    eng::Node* other = manager.PlayerAnimation(parent_, kNightLoop, true);
    clearLog();

    eng::Node* second = manager.PlayerAnimation(parent_, kDuskLoop, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_EQ(first->getParent(), nullptr) << "the first loop left the parent";
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u) << "and was cleaned up";
    EXPECT_EQ(manager.GetPlaying(kDuskLoop), second);
    EXPECT_EQ(manager.GetPlaying(kNightLoop), other) << "other ids are untouched";
    // The new dusk loop and the night loop; a third child would mean the replaced loop had stayed.
    EXPECT_EQ(parent_->getChildrenCount(), 2u);
    EXPECT_EQ(logCount("+++++++Animation unLoad: 1,"), 1);

    manager.StopAnimation(kDuskLoop);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(manager.GetPlaying(kDuskLoop), nullptr);
    EXPECT_EQ(parent_->getChildrenCount(), 1u);
    EXPECT_EQ(logCount("+++++++Animation unLoad: 1,"), 2);
    manager.StopAnimation(kDuskLoop);
    EXPECT_EQ(logCount("+++++++Animation unLoad: 1,"), 2) << "stopping twice does nothing";

    // A loop whose layer went away first is still stopped cleanly.
    parent_->removeFromParent();
    // Do not use parent_ after this point: the scene has given it up and the fixture holds no
    // reference. The stop below must still forget the loop and log its line once.
    frames(1);
    manager.StopAnimation(kNightLoop);
    EXPECT_EQ(manager.GetPlaying(kNightLoop), nullptr);
    EXPECT_EQ(logCount("+++++++Animation unLoad: 4,"), 1);
}

TEST_F(AnimationTest, OneShotIsNotKeptAndLeavesItsParentAfterItsLastFrame) {
    CAnimationManager manager;
    eng::Node* bridge = manager.PlayerAnimation(parent_, kRippleBridge, false);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(manager.GetPlaying(kRippleBridge), nullptr);
    // The one-shot was never registered under its id, so there is nothing to find and no unload
    // line is written.
    manager.StopAnimation(kRippleBridge);
    EXPECT_EQ(bridge->getParent(), parent_) << "StopAnimation does not touch one-shots";
    EXPECT_EQ(logCount("Animation unLoad"), 0);

    // One second of timeline (60 frames): on screen half way, gone shortly after the end.
    frames(30);
    EXPECT_EQ(parent_->getChildrenCount(), 1u);
    // 30 + 33 = 63 frames, three past the end of the timeline, which leaves room for the removal
    // to follow the last frame. The bridge pointer is not used from here on.
    frames(33);
    EXPECT_EQ(parent_->getChildrenCount(), 0u);
}

// Every row of the shipped table names a scene file that loads with a timeline as long as the
// row's time, is drawn for the 270 x 480 portrait the manager stretches, and has the children
// the battle scene uses: loops tint their "bg" sprite and move a "loop" node; bridges end
// fully transparent so that nothing lingers over the background.
TEST_F(AnimationTest, EveryShippedRowHasAWorkingSceneFile) {
    CDataManager* data = CDataManager::GetInstance();
    data->LoadData(DB_MUSIC, "music.csv");
    std::set<int> loops, bridges;
    CSVFile* music = data->GetData(DB_MUSIC);
    // Row 0 holds the column names, so data starts at row 1.
    for (size_t r = 1; r < music->storedRowCount(); ++r) {
        const ROWVEC row = music->CSVGetRow(static_cast<int>(r));
        // The checked at() throws if the column index lies outside the row, and stoi throws on
        // text that is not a number, so a damaged table fails the test instead of yielding a wrong
        // id.
        loops.insert(std::stoi(row.at(static_cast<size_t>(music->FindField("AniID")))));
        bridges.insert(std::stoi(row.at(static_cast<size_t>(music->FindField("BridgeAniID")))));
    }

    CAnimationManager manager;
    CSVFile* table = data->GetData(DB_ANIMATION);
    ASSERT_GT(table->storedRowCount(), 1u);
    std::set<int> seen;
    for (size_t r = 1; r < table->storedRowCount(); ++r) {
        const int id =
            std::stoi(table->CSVGetRow(static_cast<int>(r)).at(static_cast<size_t>(table->FindField("Id"))));
        seen.insert(id);
        SCOPED_TRACE("animation " + std::to_string(id));
        AniEffectInfo* info = manager.GetAnimation(id);
        ASSERT_NE(info, nullptr);
        // Cleared for each row, so the search for error lines below sees only what this row
        // logged.
        clearLog();
        auto desc = eng::SceneLoader::loadDesc(info->GetAni());
        ASSERT_TRUE(desc);
        ASSERT_TRUE(desc->hasTimeline);
        // Durations are in frames at 60 per second: a time of 6.0 s must give 360. Rounding keeps
        // a float product just under a whole number from losing a frame.
        EXPECT_EQ(desc->timeline.duration, std::lround(info->GetTime() * 60));
        EXPECT_LE(info->getLength(), info->GetTime()) << "a bridge is gone before its cover time ends";
        EXPECT_GE(info->getLevel(), 2);
        EXPECT_LT(info->getLevelMin(), info->getLevelMax());

        eng::Node* node = manager.PlayerAnimation(parent_, id, false);
        ASSERT_NE(node, nullptr);
        // Log lines begin with a level letter, as in "I -----Animation Load". rfind with position
        // 0 matches only at the very start, so an "E " further along does not count.
        for (const std::string& line : logLines()) EXPECT_NE(line.rfind("E ", 0), 0u) << line;
        for (const eng::TimelineTrack& track : desc->timeline.tracks) {
            EXPECT_NE(eng::findNodeByName(node, track.target), nullptr)
                << "the timeline moves \"" << track.target << "\"";
        }
        // The content size is the size before scaling, so it stays 270 x 480 although the node is
        // stretched to the window.
        EXPECT_FLOAT_EQ(node->getContentSize().width, 270.f);
        EXPECT_FLOAT_EQ(node->getContentSize().height, 480.f);

        if (loops.count(id)) {
            EXPECT_NE(node->getChildByName<eng::Sprite>("bg"), nullptr) << "the tinted background";
            EXPECT_NE(node->getChildByName("loop"), nullptr);
        }
        if (bridges.count(id)) {
            eng::Timeline* timeline = eng::SceneLoader::createTimeline(info->GetAni());
            ASSERT_NE(timeline, nullptr);
            // PlayerAnimation has already started a run on this node. It is stopped so that only
            // the timeline created here sets the opacities, and that one is attached before it is
            // sent to its last frame.
            node->stopAllActions();
            node->runAction(timeline);
            timeline->gotoFrameAndPause(timeline->getDuration());
            // Opacity multiplies down the tree: 128 under a parent of 128 gives 128 * 128 / 255 =
            // 64, and anything under a parent of 0 gives 0. A hidden node ends the walk for its
            // whole subtree. The std::function type lets the lambda call itself.
            std::function<void(eng::Node*, int)> visibleLeaves = [&](eng::Node* n, int opacity) {
                if (!n->isVisible()) return;
                opacity = opacity * n->getOpacity() / 255;
                if (n->getChildrenCount() == 0) {
                    EXPECT_EQ(opacity, 0) << n->getName() << " shows on the last frame";
                }
                for (eng::Node* child : n->getChildren()) visibleLeaves(child, opacity);
            };
            visibleLeaves(node, 255);
        }
        // Each row starts with an empty parent again.
        node->removeFromParent();
    }
    // Checked after the loop, when seen holds every id of the animation table: a music row must
    // not name an animation that has no row there.
    for (int id : loops) EXPECT_TRUE(seen.count(id)) << "the music table names loop " << id;
    for (int id : bridges) EXPECT_TRUE(seen.count(id)) << "the music table names bridge " << id;
}

}  // namespace
