// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The battle views on a running scene: the battle field set up from score text (the song
// helpers of the battle tests), the real tile sheets and tables, and the director driving
// frames and touches as the host would.

#include <gtest/gtest.h>

#include <filesystem>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/command/TouchCmds.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Core/view/LongRowLayer.h"
#include "battle/BattleRig.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

namespace viewtest {

namespace fs = std::filesystem;
using battletest::Song;

// Base fixture for tests that need live views. A test calls start() first, which fills the field's
// table, then showScene() or a view of its own, then frames() or touch() to let queued input
// through. The field, command queue and director are process-wide singletons, so SetUp and
// TearDown together have to undo whatever a test did to them.
class BattleViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        static eng::Scheduler& scheduler = *new eng::Scheduler;  // outlives the music manager
        KNoteOutput::setScheduler(&scheduler);
        KNoteOutput::setCurrent(&notes_);
        CMusicManager::GetInstance();
        // The scheduler is shared by every test in the process, so anything an earlier test left
        // scheduled is dropped here.
        scheduler.unscheduleAll();
        director()->reset();

        // Two levels above the data directory are the tests, one more the project: /r/tests/a/b
        // gives /r/tests here and /r/assets for the resource root below.
        const fs::path tests = fs::path(NB_TEST_DATA_DIR).parent_path().parent_path();
        std::string pattern = (fs::temp_directory_path() / "nb-views-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs the string's own mutable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        eng::FileUtil& files = eng::FileUtil::instance();
        files.clearSearchPaths();
        files.setResourceRoot((tests.parent_path() / "assets").string());
        files.addSearchPath("res");
        files.setWritablePath(dir_);
        eng::Settings::instance().openFile(dir_ + "/settings.json");
        CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");
        CDataManager::GetInstance()->LoadData(DB_MUSIC, "music.csv");
        CDataManager::GetInstance()->LoadData(DB_ANIMATION, "Animation.csv");
        CLevelManager::GetInstance()->SetMaxLevel(1);
        ASSERT_TRUE(eng::SpriteFrameCache::instance().addSpriteFramesWithFile("gameImage/1.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::instance().addSpriteFramesWithFile("gameImage/long.plist"));
        eng::seedRandom(7);
        // Static state: without this, the value left by the previous test would carry over.
        TableNode::setPrevLattice(1);
        settlement_.setScreens(&hud_);
        settlement_.setGameEndReporter([this](const CLevelRecord& r, long long) { reported_.push_back(r); });
        // The singleton now points at a member of this fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        field()->setSettlement(&settlement_);
        installBattleCommands();

        scene_ = eng::Scene::create();
        director()->runWithScene(scene_);
    }
    void TearDown() override {
        director()->reset();  // the scene leaves: the row views go back to their buffer
        field()->reset();
        q()->reset();
        field()->setSettlement(nullptr);
        // Autoreleased objects go while the CSV tables are still loaded and notes_ is still the
        // current output.
        eng::AutoreleasePool::current().drain();
        KNoteOutput::setCurrent(nullptr);
        eng::Settings::instance().openFile("");
        CDataManager::GetInstance()->UnloadData(DB_LEVEL);
        CDataManager::GetInstance()->UnloadData(DB_MUSIC);
        CDataManager::GetInstance()->UnloadData(DB_ANIMATION);
        eng::FileUtil::instance().clearSearchPaths();
        std::filesystem::remove_all(dir_);
    }

    static eng::Director* director() { return eng::Director::getInstance(); }
    static BattleField* field() { return BattleField::getInstance(); }
    static CmdManager* q() { return CmdManager::getInstance(); }
    static TableNode* table() { return static_cast<TableNode*>(field()->getNode("tableNode")); }
    static RowNode* row(int i) { return table()->getChildByIndex(i); }
    static float cw() { return BattleLayer::columnWidth(); }
    static float rh() { return BattleLayer::rowHeight(); }
    // Gives the lowest set bit only: lattice 4 gives column 2, while a double row with lattice 5
    // gives just 0. No tile in the four columns gives -1, which callers use unchecked.
    static int columnOf(const RowNode* r) {
        for (int k = 0; k < 4; ++k)
            if (r->getLattice() & (1u << k)) return k;
        return -1;
    }
    // The lowest clear bit: lattice 3 gives column 2, and a full row, lattice 15, gives -1.
    static int emptyColumnOf(const RowNode* r) {
        for (int k = 0; k < 4; ++k)
            if (!(r->getLattice() & (1u << k))) return k;
        return -1;
    }

    void start(Song&& song) {
        song_ = std::move(song);
        CLevelInfo level;
        level.id = 1;
        level.bgm = 1;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(field()->setupWithBuilders(level, song_.builders()));
    }
    // The whole battle scene on the running scene.
    BattleMainLayer* showScene() {
        main_ = BattleMainLayer::create(nullptr);
        scene_->addChild(main_);
        return main_;
    }
    BattleTableLayer* tableView() const { return main_->getTableLayer(); }

    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) director()->drawFrame(dt);
    }
    void touch(eng::TouchPhase phase, int id, eng::Vec2 at) {
        // Queued input is delivered by the frame that follows, so two calls never share a frame. A
        // test that needs several touches in one event must queue them itself.
        director()->getEventDispatcher()->queueTouch(phase, id, at);
        frames(1);
    }
    // The middle of cell `column` of row view `index`, on screen.
    eng::Vec2 cellCentre(int index, int column) const {
        BattleRowLayer* view = tableView()->getRows()[static_cast<size_t>(index)];
        return view->convertToWorldSpace(eng::Vec2((static_cast<float>(column) + 0.5f) * cw(), rh() / 2));
    }
    // Taps the lowest untouched row's tile and lets the command run.
    void tapNext(int id = 1) {
        // Row and view share the same index. A double row gets only its lower column tapped, and
        // nothing happens once all rows are touched. The release point is worked out again because
        // the press frame may scroll the rows.
        for (int i = 0; i < table()->getSize(); ++i) {
            if (row(i)->getIsTouched()) continue;
            touch(eng::TouchPhase::Began, id, cellCentre(i, columnOf(row(i))));
            touch(eng::TouchPhase::Ended, id, cellCentre(i, columnOf(row(i))));
            return;
        }
    }

    Song song_;
    battletest::NoteCatcher notes_;
    battletest::HudCatcher hud_;
    // Declared after hud_, so it is destroyed before the screens it points to.
    CBattleSettlement settlement_;
    std::vector<CLevelRecord> reported_;
    std::string dir_;
    eng::Scene* scene_ = nullptr;
    BattleMainLayer* main_ = nullptr;
};

// Ten one-note entries. The first tap goes to the silent start tile, so c1 sounds on the second.
inline const char* kSingles = "c1[L];d1[L];e1[L];f1[L];g1[L];a1[L];b1[L];c2[L];d2[L];e2[L]";

}  // namespace viewtest
