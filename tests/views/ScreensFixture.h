// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A clean game for each screen test: a fresh director at a 640 x 960 design with an off-screen
// renderer on request (for screen captures), the settings store and the writable directory in a
// temporary folder, the logic running in the home state, the screens' search paths, the
// result screens' reports caught, and the native side's share and feedback calls recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/GameState.h"
#include "Game/Engine/GameStateController.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/Platform/NativeUtils.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Widget.h"

namespace screentest {

namespace fs = std::filesystem;

struct Report {
    int level;
    int action;
};
struct Share {
    int score;
    std::string music;
    std::string path;
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("nb_views_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        eng::FileUtil& files = eng::FileUtil::instance();
        files.setWritablePath(dir_.string());
        for (const char* path : {"res/UI/UIMaster", "res/UI/UIBattleMaster", "res/UI/UIResult"}) files.addSearchPath(path);
        eng::Settings::instance().openFile((dir_ / "settings.json").string());
        director()->reset();
        GameStateController::shared()->reset();
        client()->endManager();
        installScreens();   // as the host does at start-up
        eng::setLogSink([this](const std::string& line) { log_.push_back(line); });
        uikit::setGameEndSink([this](const CLevelRecord& r, int action) { reports.push_back({r.level, action}); });
        eng::StaticMethods::instance().registerMethod(
            NativeUtils::kClassPath, "socialShare", "(ILjava/lang/String;Ljava/lang/String;)V",
            [this](const std::vector<eng::StaticArg>& a) {
                shares.push_back({std::get<int>(a[0]), std::get<std::string>(a[1]), std::get<std::string>(a[2])});
                return eng::StaticResult{};
            });
        eng::StaticMethods::instance().registerMethod(NativeUtils::kClassPath, "showFeedback", "(Z)V",
                                                      [this](const std::vector<eng::StaticArg>& a) {
                                                          feedbacks.push_back(std::get<bool>(a[0]));
                                                          return eng::StaticResult{};
                                                      });

        engine()->RunEngine();
        client()->initManager();
        levels()->SetMaxLevel(1);
        game()->TouchHome();   // the first state enters at once; later requests stay pending
    }
    void TearDown() override {
        uikit::setGameEndSink({});
        eng::StaticMethods::instance().unregisterAll();
        eng::setLogSink({});
        GameStateController::shared()->reset();
        client()->endManager();
        director()->reset();
        director()->setRenderer(nullptr);
        renderer_.reset();
        eng::Settings::instance().openFile("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Draws the frames off screen from now on (screen captures need it; drawing is slow).
    void useRenderer() {
        renderer_ = eng::Renderer::createOffscreen(640, 960);
        director()->setRenderer(renderer_.get());
    }
    static eng::Director* director() { return eng::Director::getInstance(); }
    static GameClient* client() { return CSingleton<GameClient>::GetInstance(); }
    static GameEngine* engine() { return CSingleton<GameEngine>::GetInstance(); }
    static UIManager* ui() { return CSingleton<UIManager>::GetInstance(); }
    static CLevelManager* levels() { return CSingleton<CLevelManager>::GetInstance(); }
    static CLogic* game() { return client()->GetGameLogic(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director()->drawFrame(1.f / 60.f);
    }
    // A press and release at one point, each delivered on its own frame.
    void tap(eng::Vec2 at) {
        director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Began, 1, at);
        frames(1);
        director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Ended, 1, at);
        frames(1);
    }
    void tapNode(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        tap(centreOf(node));
    }
    static eng::Vec2 centreOf(eng::Node* node) {
        const eng::Size s = node->getContentSize();
        return node->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }

    // The state a screen asked for: "home", "battle:N", or "" when none is pending.
    static std::string pendingState() {
        GameState* s = GameStateController::shared()->GetPendingState();
        if (!s) return "";
        if (auto* battle = dynamic_cast<CGameBattleState*>(s)) return "battle:" + std::to_string(battle->GetLevel());
        return s->name();
    }
    int logCount(const std::string& text) const {
        int n = 0;
        for (const std::string& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // A record in the profile, as a finished battle leaves it.
    void giveRecord(int level, int bestScore, int bestStars) {
        CLevelRecord r;
        r.level = level;
        r.score = bestScore;
        r.stars = bestStars;
        game()->GetPlayerMgr()->SetLevelRecord(&r);
    }
    const fs::path& dir() const { return dir_; }

    std::vector<Report> reports;
    std::vector<Share> shares;
    std::vector<bool> feedbacks;

private:
    fs::path dir_;
    std::unique_ptr<eng::Renderer> renderer_;
    std::vector<std::string> log_;
};

}  // namespace screentest
