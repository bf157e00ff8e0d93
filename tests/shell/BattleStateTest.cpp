// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Entering a battle: what the state does, in order, and what it reports.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameState.h"
#include "Game/Engine/ScreenSeam.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/CPlayerManger.h"
#include "Report/ReporterBase.h"
#include "ShellFixture.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace {

namespace fs = std::filesystem;

class BattleState : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res");   // where the sprite sheets are
        CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");
        eng::SpriteFrameCache::instance().removeAllSpriteFrames();
        engine()->RunEngine();
        client()->initManager();
        screensBefore_ = screenSeam();
        battleBefore_ = battleSeam();
    }
    void TearDown() override {
        CGameBattleState::setBeginReporter({});
        screenSeam() = screensBefore_;
        battleSeam() = battleBefore_;
        CDataManager::GetInstance()->UnloadData(DB_LEVEL);
        ShellTest::TearDown();
    }
    static bool sheetsLoaded() {
        eng::SpriteFrameCache& frames = eng::SpriteFrameCache::instance();
        return frames.getSpriteFrameByName("Block_Frame/1/tile_black.png") &&
               frames.getSpriteFrameByName("Block_Frame/longtile/black.png");
    }

private:
    ScreenSeam screensBefore_;
    BattleSeam battleBefore_;
};

// Sprite sheets and the background queue first, then the level, the HUD, the field, the scene
// and last the start report, which says which level, how far the player is and whether this
// level was already won.
TEST_F(BattleState, EntersInOrderAndReportsTheStart) {
    CLevelManager::GetInstance()->SetMaxLevel(5);
    for (const auto& [level, stars] : {std::pair{2, 3}, std::pair{3, 2}}) {
        CLevelRecord r;
        r.level = level;
        r.score = 30;
        r.stars = stars;
        client()->GetGameLogic()->GetPlayerMgr()->SetLevelRecord(&r);
    }
    std::vector<std::string> steps;
    auto note = [&](const std::string& step) {
        // Each step also says what the earlier ones left behind.
        std::string state;
        if (sheetsLoaded()) state += " sheets";
        if (logCount("background frame pictures") > 0) state += " queue";
        if (CLevelManager::GetInstance()->GetCurLevel() == 3) state += " level";
        steps.push_back(step + ":" + state);
    };
    screenSeam().show = [&](int screen) { note("screen " + std::to_string(screen)); };
    battleSeam().setupField = [&](const CLevelInfo& info) {
        note("field " + std::to_string(info.id));
        return true;
    };
    eng::Node* scene = nullptr;
    battleSeam().createScene = [&]() -> eng::Node* {
        note("scene");
        scene = eng::Node::create();
        return scene;
    };
    KPlayerBeginInfo begin;
    CGameBattleState::setBeginReporter([&](const KPlayerBeginInfo& info) {
        note("report");
        begin = info;
    });

    client()->GetGameLogic()->TouchLevel(3);   // the first state enters at once
    EXPECT_EQ(steps, (std::vector<std::string>{"screen 1026: sheets queue level", "field 3: sheets queue level",
                                               "scene: sheets queue level", "report: sheets queue level"}));
    EXPECT_EQ(engine()->GetCurScene(), scene) << "the new scene is the scene content";
    EXPECT_EQ(begin.levelId, 3);
    EXPECT_EQ(begin.maxLevel, 5);
    EXPECT_TRUE(begin.hasStarredRecord);
    EXPECT_EQ(begin.totalStar, 5);
}

// A resource pack that ships some of the frame-sequence pictures gets exactly those queued.
TEST_F(BattleState, QueuesTheBackgroundFramesAPackShips) {
    eng::FileUtil& files = eng::FileUtil::instance();
    const std::vector<std::string> searchPaths = files.searchPaths();
    const fs::path pack = dir() / "pack";
    fs::create_directories(pack / "Animation" / "bgani_8.png");   // a folder by a frame's name is no frame
    for (const char* name : {"bgani_7.png", "bgani_9C.png"})
        fs::copy_file(fs::path(NB_DEFAULT_ASSETS_DIR) / "res/demo/ball.png", pack / "Animation" / name);
    files.addSearchPath(pack.string());
    CLevelManager::GetInstance()->SetMaxLevel(1);
    client()->GetGameLogic()->TouchLevel(1);
    EXPECT_EQ(logCount("battle: 224 background frame pictures not shipped"), 1);
    files.clearSearchPaths();
    for (const std::string& path : searchPaths) files.addSearchPath(path);
}

// A level that cannot be loaded stops the state after the resources: no HUD, field, scene or
// report.
TEST_F(BattleState, ALockedLevelStopsAfterTheResources) {
    CLevelManager::GetInstance()->SetMaxLevel(1);
    int calls = 0;
    screenSeam().show = [&](int) { ++calls; };
    battleSeam().setupField = [&](const CLevelInfo&) { return ++calls > 0; };
    battleSeam().createScene = [&]() -> eng::Node* { ++calls; return nullptr; };
    CGameBattleState::setBeginReporter([&](const KPlayerBeginInfo&) { ++calls; });
    client()->GetGameLogic()->TouchLevel(4);
    EXPECT_TRUE(sheetsLoaded());
    EXPECT_EQ(calls, 0);
}

// What every battle draws is queued once, before any level is chosen, and stays cached through
// the drops of unused pictures that state changes make.
TEST_F(BattleState, PicturesEveryBattleDrawsAreQueuedOnceAndOutliveStateChanges) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    cache.removeAllTextures();
    battleSeam().getPictures = [] { return std::vector<std::string>{"gameImage/glow.png"}; };
    screenSeam().pictures = [](int screen) {
        return screen == kScreenBattleHud ? std::vector<std::string>{"UI/Common/pictures/star.png"}
                                          : std::vector<std::string>{};
    };
    CGameBattleState::preloadBattlePictures();
    CGameBattleState::preloadBattlePictures();
    const std::string sheet = eng::SpriteFrameCache::sheetPicture("gameImage/1.plist");
    ASSERT_FALSE(sheet.empty());
    const std::vector<std::string> pictures{sheet, "gameImage/glow.png", "UI/Common/pictures/star.png"};
    auto allCached = [&] {
        for (const std::string& picture : pictures)
            if (!cache.getTextureForKey(picture)) return false;
        return true;
    };
    // The image worker posts to the main thread, which starts the cache's own decoding.
    for (int i = 0; i < 300 && !allCached(); ++i) {
        frames(1);
        cache.waitForWorker();
        frames(1);
        if (!allCached()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(allCached());
    EXPECT_EQ(logCount("LOAD IMAGE  gameImage/glow.png"), 1) << "queued once";

    eng::AutoreleasePool::current().drain();
    cache.removeUnusedTextures();   // what entering the level select or a battle does
    for (const std::string& picture : pictures) EXPECT_NE(cache.getTextureForKey(picture), nullptr) << picture;
}

}  // namespace
