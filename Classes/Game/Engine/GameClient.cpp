// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/GameClient.h"

#include <sys/time.h>

#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/Piano.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/Logic/ReportConsent.h"
#include "Game/Platform/NativeUtils.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkHost.h"
#include "Report/KTrakkWarper.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

GameClient::~GameClient() {
    // The director outlives every singleton; drop its hold on us so it never calls a dead
    // client (the scheduler's release here cannot reach zero: the registry still owns us).
    eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    delete logic_;
    logic_ = nullptr;
}

namespace {

// The reporting library reaches the device, the clock and the profile only through its host
// hooks; the start-up test report in initDB is the first report, so they go in before it.
void initReportHost() {
    KTrakkHost& host = KTrakkHostHooks();
    host.getUUID = [] { return NativeUtils::getUUID(); };
    host.getAndroidId = [] { return NativeUtils::getAndroidId(); };
    host.getVersionCode = [] { return NativeUtils::getVersionCode(); };
    host.getMcc = [] { return NativeUtils::getMcc(); };
    host.getMnc = [] { return NativeUtils::getMnc(); };
    host.getLanguageCode = [] { return NativeUtils::getLanguageCode(); };
    host.getBrand = [] { return NativeUtils::getBrand(); };
    host.getModel = [] { return NativeUtils::getModel(); };
    host.getNetWork = [] { return NativeUtils::getNetWork(); };
    host.getGameSecond = [] { return static_cast<unsigned>(GameClient::GetGameSecond()); };
    // Read on the main thread (the start-time report); empty until the logic and its profile exist.
    host.getPhoneNumber = [] {
        const CLogic* logic = CSingleton<GameClient>::GetInstance()->GetGameLogic();
        return logic ? logic->GetPlayerMgr()->GetPhoneNum() : std::string();
    };
    // Nothing is cached or sent until the player says yes (the title asks, Settings flips it).
    host.reportsAllowed = [] { return ReportConsent::allowed(); };
    host.reportData = [](const std::string& table, const std::string& text, bool flag) {
        NativeUtils::reportData(table, text, flag);
    };
}

}  // namespace

void GameClient::StartGame() {
    initReportHost();
    initEngine();
    initDB();
    initNet();
    initLogic();
}

void GameClient::initEngine() { CSingleton<GameEngine>::GetInstance()->RunEngine(); }

void GameClient::initDB() {
    static const char* const kSearchPaths[] = {
        "res",           "res/UI/UIMaster",   "res/UI/UISubmit", "res/UI/UIBattleMaster", "res/Animation",
        "res/UI/UIStartPage", "res/UI/UIPause", "res/ktrakk/",    "res/UI/UIResult",
    };
    eng::FileUtil& files = eng::FileUtil::instance();
    for (const char* path : kSearchPaths) files.addSearchPath(path);

    eng::logInfo("load db %ld", GetGameMillisecond());
    CDataManager* data = CSingleton<CDataManager>::GetInstance();
    data->LoadData(1, "level.csv");
    data->LoadData(5, "plus.csv");
    data->LoadData(2, "language.csv");
    data->LoadData(4, "play.csv");
    data->LoadData(3, "music.csv");
    data->LoadData(6, "Animation.csv");
    eng::logInfo("load music %ld", GetGameMillisecond());

    CSingleton<CMusicManager>::GetInstance();
    if (KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance()) warper->reportTest();
}

void GameClient::initNet() {
    // The HTTP layer's one-time library set-up must happen here, on the main thread: done on
    // the first upload instead, it would run on the report worker and leave per-thread state
    // behind when that thread ends.
    eng::HttpClient::instance();
}

void GameClient::initLogic() {
    Piano* piano = Piano::create();
    GameEngine* engine = CSingleton<GameEngine>::GetInstance();
    engine->PopScene();
    engine->RunScene(piano);
    piano->RunPiano();
}

void GameClient::startLogic() {
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    scheduler->scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
    // Bookkeeping only: a screen that stands still needs no frames for it.
    scheduler->setQuiet(this, true);
    initManager();
    GetGameLogic()->TouchStartup();
}

void GameClient::update(float dt) {
    if (logic_) logic_->UpdateLogic(dt);
}

void GameClient::initManager() {
    if (!logic_) logic_ = new CLogic();
}

void GameClient::endManager() {
    delete logic_;
    logic_ = nullptr;
}

void GameClient::restateManager() {
    endManager();
    initManager();
}

long GameClient::GetGameSecond() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return static_cast<long>(static_cast<int32_t>(now.tv_sec));
}

long GameClient::MillisecondsFrom(long seconds, long microseconds) {
    // Unsigned 32-bit arithmetic wraps without overflow; the cast back gives the signed value.
    const uint32_t ms = static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(microseconds / 1000);
    return static_cast<long>(static_cast<int32_t>(ms));
}

long GameClient::GetGameMillisecond() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return MillisecondsFrom(static_cast<long>(now.tv_sec), static_cast<long>(now.tv_usec));
}

int32_t GameClient::GetMillisecondSpan(long earlier, long later) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

std::string GameClient::FormatDate(const std::tm& local) {
    return std::to_string(local.tm_year + 1900) + "." + std::to_string(local.tm_mon + 1) + "." +
           std::to_string(local.tm_mday);
}

std::string GameClient::GetSystemTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDate(local);
}

void GameClient::SleepGame() {
    if (SimpleAudioMixEngine* mixer = SimpleAudioMixEngine::getInstance()) mixer->Pause();
}

void GameClient::AwakeGame() {
    if (SimpleAudioMixEngine* mixer = SimpleAudioMixEngine::getInstance()) mixer->Resume();
    BattleSeam& battle = battleSeam();
    if (!battle.getPhase || !battle.setPhase) return;
    const int phase = battle.getPhase();
    if (phase == PHASE_RUNNING || phase == PHASE_ALIGNED) battle.setPhase(PHASE_RESUMED);
}
