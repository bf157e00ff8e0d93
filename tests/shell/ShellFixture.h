// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A clean shell for each test: a fresh director at a 640 x 960 design, the settings store and
// the writable directory in a temporary folder, the screens plugged in, no game state, no
// logic, and log lines captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/GameStateController.h"
#include "Game/UI/UIManager.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"

namespace shelltest {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("nb_shell_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        eng::FileUtil::instance().setWritablePath(dir_.string());
        eng::Settings::instance().openFile((dir_ / "settings.json").string());
        // As the client's start does: the HTTP layer is set up on the main thread, not by the
        // first report upload on the report worker.
        eng::HttpClient::instance();
        director()->reset();
        GameStateController::shared()->reset();
        client()->endManager();
        installScreens();   // as the host does at start-up
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        });
    }
    void TearDown() override {
        eng::setLogSink({});
        GameStateController::shared()->reset();
        client()->endManager();
        director()->reset();
        eng::Settings::instance().openFile("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static eng::Director* director() { return eng::Director::getInstance(); }
    static GameClient* client() { return CSingleton<GameClient>::GetInstance(); }
    static GameEngine* engine() { return CSingleton<GameEngine>::GetInstance(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director()->drawFrame(1.f / 60.f);
    }
    int logCount(const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex_);
        int n = 0;
        for (const std::string& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace shelltest
