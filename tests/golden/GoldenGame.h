// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The whole game in one process, as the host runs it headless: the shipped resources and
// tables, the screens and the battle plugged into the shell, a fixed random seed, notes caught
// instead of sounded. Frames are stepped without drawing (fast, even under the sanitizers)
// and drawn off screen only where a picture is taken.
//
// A battle can play a level's own song, or a song written here (`useSong`) so that a moment
// with a given kind of tile comes within a few taps.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/GameStateController.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/Platform/NativeUtils.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scheduler.h"
#include "engine/storage/Settings.h"
#include "golden/GoldenImage.h"

namespace golden {

namespace fs = std::filesystem;

class QuietNotes : public KNoteOutput {
public:
    bool mixerPlay(const std::string&) override { return true; }
    bool mixerPreload(const std::string&) override { return true; }
    void mixerPreloadFinished() override {}
    bool enginePreload(const std::string&) override { return true; }
    void enginePlay(const std::string&, float) override {}
};

class GoldenGame : public ::testing::Test {
protected:
    void SetUp() override {
        // The music manager's note preload is timed on a scheduler that never runs here: the
        // pictures need no sound, and decoding 88 notes would dominate the run.
        static eng::Scheduler& quiet = *new eng::Scheduler;
        KNoteOutput::setScheduler(&quiet);
        KNoteOutput::setCurrent(&notes_);
        CMusicManager::GetInstance();
        quiet.unscheduleAll();

        dir_ = fs::temp_directory_path() / ("nb_golden_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        eng::FileUtil& files = eng::FileUtil::instance();
        files.clearSearchPaths();
        files.setResourceRoot((fs::path(NB_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "assets").string());
        for (const char* path : {"res", "res/UI/UIMaster", "res/UI/UIBattleMaster", "res/Animation", "res/UI/UIStartPage",
                                 "res/UI/UIPause", "res/UI/UIResult", "res/UI/UISettings"})
            files.addSearchPath(path);
        files.setWritablePath(dir_.string());
        eng::Settings::instance().openFile((dir_ / "settings.json").string());
        CDataManager* data = CDataManager::GetInstance();
        data->LoadData(DB_LEVEL, "level.csv");
        data->LoadData(DB_PLUS, "plus.csv");
        data->LoadData(DB_LANGUAGE, "language.csv");
        data->LoadData(DB_PLAY, "play.csv");
        data->LoadData(DB_MUSIC, "music.csv");
        data->LoadData(DB_ANIMATION, "Animation.csv");

        director()->reset();
        GameStateController::shared()->reset();
        client()->endManager();
        seamBefore_ = battleSeam();
        battleSeam().setupField = [this](const CLevelInfo& info) {
            if (song_.empty()) return BattleField::getInstance()->setupData(info, false);
            std::vector<KMusicBlockBuilder*> builders;
            for (auto& b : song_) builders.push_back(b.get());
            return BattleField::getInstance()->setupWithBuilders(info, builders);
        };
        installScreens();
        installBattleScene();
        uikit::setGameEndSink([](const CLevelRecord&, int) {});
        auto nothing = [](const std::vector<eng::StaticArg>&) { return eng::StaticResult{}; };
        eng::StaticMethods::instance().registerMethod(NativeUtils::kClassPath, "socialShare",
                                                      "(ILjava/lang/String;Ljava/lang/String;)V", nothing);
        eng::StaticMethods::instance().registerMethod(NativeUtils::kClassPath, "showFeedback", "(Z)V", nothing);
        eng::seedRandom(1);
        TableNode::setPrevLattice(1);

        renderer_ = eng::Renderer::createOffscreen(640, 960);
        ASSERT_TRUE(renderer_);
        engine()->RunEngine();
        client()->initManager();
        CLevelManager::GetInstance()->SetMaxLevel(1);
    }

    void TearDown() override {
        uikit::setGameEndSink({});
        eng::StaticMethods::instance().unregisterAll();
        GameStateController::shared()->reset();
        client()->endManager();
        director()->reset();
        director()->setRenderer(nullptr);
        BattleField::getInstance()->reset();
        eng::AutoreleasePool::current().drain();
        battleSeam() = seamBefore_;
        renderer_.reset();
        KNoteOutput::setCurrent(nullptr);
        eng::Settings::instance().openFile("");
        for (int table : {DB_LEVEL, DB_PLUS, DB_LANGUAGE, DB_PLAY, DB_MUSIC, DB_ANIMATION})
            CDataManager::GetInstance()->UnloadData(table);
        eng::FileUtil::instance().clearSearchPaths();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static eng::Director* director() { return eng::Director::getInstance(); }
    static GameClient* client() { return CSingleton<GameClient>::GetInstance(); }
    static GameEngine* engine() { return CSingleton<GameEngine>::GetInstance(); }
    static UIManager* ui() { return CSingleton<UIManager>::GetInstance(); }
    static CLogic* game() { return client()->GetGameLogic(); }
    static BattleField* field() { return BattleField::getInstance(); }
    static TableNode* table() { return static_cast<TableNode*>(field()->getNode("tableNode")); }

    // Steps frames without drawing them.
    void frames(int n) {
        for (int i = 0; i < n; ++i) director()->drawFrame(1.f / 60.f);
    }
    // Draws one more frame and compares it with the reference `name`.
    void snap(const std::string& name) {
        director()->setRenderer(renderer_.get());
        director()->drawFrame(1.f / 60.f);
        eng::Image shot;
        EXPECT_TRUE(renderer_->readPixels(shot));
        director()->setRenderer(nullptr);
        checkGolden(name, shot);
    }

    // A song written in score notation: rows of `beats` base beats, on background `ani`.
    // `longTicks`: cells longer than this are cut into rows (the game's rule: a row's length).
    void useSong(const std::string& touch, int bpm, float beats, int ani, int longTicks = -1) {
        auto b = std::make_unique<KMusicBlockBuilder>();
        ASSERT_TRUE(b->ParseMusicBlocks(touch, "")) << touch;
        std::vector<KMusicBlock*> scratch;
        b->BuildBlockList(scratch, longTicks < 0 ? static_cast<int>(beats * 32) : longTicks);
        b->setBPM(bpm);
        b->setBaseBeats(beats);
        b->SetAniID(ani);
        song_.push_back(std::move(b));
    }

    void record(int level, int score, int stars) {
        CLevelRecord r;
        r.level = level;
        r.score = score;
        r.stars = stars;
        game()->GetPlayerMgr()->SetLevelRecord(&r);
    }

    // Enters the battle of `level` and waits until it stands.
    void enterBattle(int level) {
        game()->TouchLevel(level);
        frames(8);
        ASSERT_NE(battle(), nullptr) << "the battle scene is up";
    }
    static BattleMainLayer* battle() {
        eng::Node* content = engine()->GetCurScene();
        if (!content) return nullptr;
        if (auto* layer = dynamic_cast<BattleMainLayer*>(content)) return layer;
        for (eng::Node* child : content->getChildren())
            if (auto* layer = dynamic_cast<BattleMainLayer*>(child)) return layer;
        return nullptr;
    }
    // The view of the lowest row not yet played, with its index; null when none is on screen.
    BattleRowLayer* nextRow(int* index = nullptr) const {
        BattleMainLayer* b = battle();
        if (!b || !b->getTableLayer()) return nullptr;
        const std::vector<BattleRowLayer*>& rows = b->getTableLayer()->getRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            RowNode* r = rows[i]->getBindNode();
            if (!r || r->getIsTouched() || r->getType() == ROW_BLANK) continue;
            if (index) *index = static_cast<int>(i);
            return rows[i];
        }
        return nullptr;
    }
    static int firstColumn(unsigned lattice, bool set) {
        for (int k = 0; k < 4; ++k)
            if (((lattice >> k) & 1u) == (set ? 1u : 0u)) return k;
        return -1;
    }
    // Where a finger lands on column `column` of a row view, `up` row heights above its bottom.
    static eng::Vec2 onRow(BattleRowLayer* view, int column, float up = 0.5f) {
        const float cw = BattleLayer::columnWidth();
        const float rh = BattleLayer::rowHeight();
        return view->convertToWorldSpace(eng::Vec2((static_cast<float>(column) + 0.5f) * cw, up * rh));
    }
    void press(int id, eng::Vec2 at) { director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Began, id, at); }
    void lift(int id, eng::Vec2 at) { director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Ended, id, at); }

    // Plays the next tiles as a good player would, each when its row is in the lower half of
    // the screen, until `done` holds before a tap (at most `maxFrames` frames).
    void playUntil(const std::function<bool()>& done, int maxFrames) {
        for (int f = 0; f < maxFrames; ++f) {
            if (done()) return;
            if (BattleRowLayer* view = nextRow()) {
                RowNode* r = view->getBindNode();
                const eng::Vec2 at = onRow(view, firstColumn(static_cast<unsigned>(r->getLattice()), true), 0.3f);
                if (at.y < 480 && at.y > 0) {
                    press(1, at);
                    if (r->getType() == ROW_DOUBLE || r->getType() == ROW_DOUBLE_LONG) {
                        unsigned rest = static_cast<unsigned>(r->getLattice()) & ~(1u << firstColumn(r->getLattice(), true));
                        press(2, onRow(view, firstColumn(rest, true), 0.3f));
                    }
                    frames(1);
                    lift(1, at);
                    lift(2, at);
                }
            }
            frames(1);
        }
        FAIL() << "the moment did not come within " << maxFrames << " frames";
    }

    QuietNotes notes_;
    std::vector<std::unique_ptr<KMusicBlockBuilder>> song_;

private:
    fs::path dir_;
    BattleSeam seamBefore_;
    std::unique_ptr<eng::Renderer> renderer_;
};

}  // namespace golden
