// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/GameState.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "Base/Xstring.h"
#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/Core/music/SongSource.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CAnimationManager.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/CResourceManager.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Engine/ScreenSeam.h"
#include "Game/Logic/CLevelInfo.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/CPlayerManger.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkWarper.h"
#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"

namespace {

CLogic* logic() { return CSingleton<GameClient>::GetInstance()->GetGameLogic(); }

const char* const kBattleSheets[] = {"gameImage/1.plist", "gameImage/long.plist"};

// "2015.6.9" -> {2015, 6, 9}; missing parts read as 0.
std::vector<int> dateParts(const std::string& text) {
    std::vector<int> parts;
    size_t start = 0;
    while (parts.size() < 3) {
        const size_t dot = text.find('.', start);
        parts.push_back(Xstring::StrToNum<int>(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    parts.resize(3, 0);
    return parts;
}

}  // namespace

bool CGameStartupState::IsLaterDay(const std::string& today, const std::string& stored) {
    const std::vector<int> a = dateParts(today);
    const std::vector<int> b = dateParts(stored);
    return a > b;   // lexicographic: year, then month, then day
}

namespace {

// The level select follows the title at once: its pictures are decoded while the title shows
// rather than in its first frame, and kept, since the home state drops unused pictures as it
// enters (and a player comes back to it after every battle).
void preloadHomePictures() {
    ScreenSeam& screens = screenSeam();
    if (!screens.pictures) return;
    CResourceManager* resources = CSingleton<CResourceManager>::GetInstance();
    eng::TextureCache& cache = eng::TextureCache::instance();
    for (const std::string& picture : screens.pictures(kScreenHome)) {
        if (picture.empty() || cache.isKept(picture)) continue;
        cache.keep(picture);
        resources->PreloadImageAsync(picture);
    }
}

}  // namespace

void CGameStartupState::onEnter() {
    GameState::onEnter();
    SimpleAudioMixEngine::setOutputWanted(false);   // no note sounds before a battle
    CSingleton<GameEngine>::GetInstance()->PopScene();

    CLogic* game = logic();
    CPlayerManger* player = game ? game->GetPlayerMgr() : nullptr;
    if (player && !player->GetPhoneNum().empty()) player->SetGameTimes();

    showScreen(kScreenStartup);
    preloadHomePictures();
    CGameBattleState::preloadBattlePictures();
    if (!player) return;

    const std::string today = GameClient::GetSystemTime();
    const std::string stored = player->GetFirstTime();
    if (stored.empty()) {
        player->SetFirstTime(today);
        player->SetInstallTime(static_cast<int>(std::time(nullptr)));
        player->SetIsNextDay();
        eng::logInfo("startup: first launch on %s", today.c_str());
    } else if (IsLaterDay(today, stored)) {
        player->SetFirstTime(today);
        player->SetIsNextDay();
        eng::logInfo("startup: new day %s (last start %s)", today.c_str(), stored.c_str());
    }
    game->reportStart(2);
}

namespace {

// Pictures of screens and scenes that have gone are dropped as a state enters, before it
// loads or queues its own; whatever a node or a sprite frame still shows is kept.
void dropUnusedPictures() {
    const size_t dropped = eng::TextureCache::instance().removeUnusedTextures();
    if (dropped > 0) eng::log(eng::LogLevel::Debug, "game state: %zu unused pictures dropped", dropped);
}

}  // namespace

void CGameHomeState::onEnter() {
    GameState::onEnter();
    SimpleAudioMixEngine::setOutputWanted(false);
    CSingleton<GameEngine>::GetInstance()->PopScene();
    dropUnusedPictures();
    showScreen(kScreenHome);
}

namespace {
CGameBattleState::BeginReporter& beginReporter() {
    static CGameBattleState::BeginReporter reporter;
    return reporter;
}
}  // namespace

void CGameBattleState::setBeginReporter(BeginReporter reporter) { beginReporter() = std::move(reporter); }

namespace {

// Our background scenes draw from pictures of their own; the frame-sequence pictures are
// warmed up only where a resource pack ships them, so a missing one costs no failed load.
// Probing for all of them took the level entry some 4 ms, so it is done once per resource
// root and search paths (at start-up, through preloadBattlePictures), from one listing of the
// folder: asking for each of the 226 names cost a stat per search path, over 180 ms of the
// page's first frame.
const std::vector<std::string>& shippedBackgroundFrames() {
    static uint64_t generation = 0;
    static std::vector<std::string> shipped;
    static bool probed = false;
    const eng::FileUtil& files = eng::FileUtil::instance();
    if (probed && generation == files.searchGeneration()) return shipped;
    probed = true;
    generation = files.searchGeneration();
    shipped.clear();
    const std::vector<std::string> present = files.filesInFolder("Animation");   // sorted
    int absent = 0;
    char name[64];
    for (int k = 1; k <= CGameBattleState::kBackgroundFrames; ++k) {
        for (const char* format : {"bgani_%d.png", "bgani_%dC.png"}) {
            std::snprintf(name, sizeof name, format, k);
            if (std::binary_search(present.begin(), present.end(), name))
                shipped.emplace_back(std::string("Animation/") + name);
            else
                ++absent;
        }
    }
    if (absent > 0) eng::log(eng::LogLevel::Debug, "battle: %d background frame pictures not shipped, not preloaded", absent);
    return shipped;
}

}  // namespace

void CGameBattleState::loadResources() {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::instance();
    for (const char* sheet : kBattleSheets) frames.addSpriteFramesWithFile(sheet);
    CResourceManager* resources = CSingleton<CResourceManager>::GetInstance();
    for (const std::string& name : shippedBackgroundFrames()) resources->PreloadImageAsync(name);
}

void CGameBattleState::preloadBattlePictures() {
    // Decoded while the title and the level select show, so that a battle's entry finds them
    // ready however quickly the level is chosen. Kept cached from then on: every battle draws
    // them, and the sheets' pictures stay held by their frames after the first battle anyway.
    CResourceManager* resources = CSingleton<CResourceManager>::GetInstance();
    eng::TextureCache& cache = eng::TextureCache::instance();
    std::vector<std::string> pictures;
    for (const char* sheet : kBattleSheets) pictures.push_back(eng::SpriteFrameCache::sheetPicture(sheet));
    if (BattleSeam& battle = battleSeam(); battle.getPictures)
        for (std::string& picture : battle.getPictures()) pictures.push_back(std::move(picture));
    if (ScreenSeam& screens = screenSeam(); screens.pictures)
        for (std::string& picture : screens.pictures(kScreenBattleHud)) pictures.push_back(std::move(picture));
    int queued = 0;
    for (const std::string& picture : pictures) {
        if (picture.empty() || cache.isKept(picture)) continue;
        cache.keep(picture);
        resources->PreloadImageAsync(picture);
        ++queued;
    }
    shippedBackgroundFrames();
    if (queued > 0) eng::log(eng::LogLevel::Debug, "battle: %d pictures every battle draws queued for preloading", queued);
}

CGameBattleState::CGameBattleState(int level) : level_(level) {
    // Before queuing: what was queued must not look unused until the battle shows it.
    dropUnusedPictures();
    preloadPictures();
}

void CGameBattleState::preloadPictures() {
    // Every loop and bridge the song will show goes to the image worker now, so none is
    // decoded on the main thread mid-battle, and the first loop, which the entry needs, is
    // most likely cached by the time it runs.
    preloadBattlePictures();   // queued at start-up already, unless the game started elsewhere
    CResourceManager* resources = CSingleton<CResourceManager>::GetInstance();
    int queued = 0;
    BattleSeam& battle = battleSeam();
    CLevelInfo info;
    if (battle.getAnimationIds && CSingleton<CLevelManager>::GetInstance()->LoadLeve(level_, info)) {
        CAnimationManager* animations = CSingleton<CAnimationManager>::GetInstance();
        for (int id : battle.getAnimationIds(info)) {
            const AniEffectInfo* effect = animations->GetAnimation(id);
            if (!effect) continue;
            for (const std::string& picture : CResourceManager::ScenePictures(effect->GetAni())) {
                resources->PreloadImageAsync(picture);
                ++queued;
            }
        }
    }
    eng::log(eng::LogLevel::Debug, "battle: %d pictures queued for preloading", queued);
}

namespace {

// The checks of noteblitz-tool song, once per song and process, before its first battle: a song
// with an error does not start (its problems are in the log, in the tool's words). An author's
// song was checked as it was read.
bool songPassesChecks(int song) {
    if (song <= 0) return true;   // no such level: the field finds no music and says so
    if (AuthorSongs::isAuthorLevel(song)) {
        const AuthorSongs::Song* author = AuthorSongs::instance().song(song);
        if (author && author->music) return true;
        if (author) logSongIssues(author->source);
        return false;
    }
    static std::map<int, bool> checked;
    if (auto it = checked.find(song); it != checked.end()) return it->second;
    const char* table = CDataManager::GetInstance()->getDataFile(DB_MUSIC);
    if (!table) return checked[song] = true;   // no table: the field says there is no music
    SongSource source;
    loadSongFromTable(table, song, source);
    for (const SongIssue& issue : source.issues) {
        // The shipped songs' warnings are the authors' business, not the player's.
        if (issue.error)
            eng::logError("%s", issue.format().c_str());
        else
            eng::log(eng::LogLevel::Debug, "%s", issue.format().c_str());
    }
    return checked[song] = source.errorCount() == 0;
}

}  // namespace

void CGameBattleState::onEnter() {
    GameState::onEnter();
    // First, so the sound device is open again long before the first tile can be tapped.
    SimpleAudioMixEngine::setOutputWanted(true);
    // Where the entry's time goes, for the debug log: the entry frame is the costly one.
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = Clock::now();
    auto lap = [&mark] {
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
        return ms;
    };
    loadResources();
    const double sheetsMs = lap();

    CLevelInfo info;
    if (!CSingleton<CLevelManager>::GetInstance()->LoadLeve(level_, info)) {
        eng::logInfo("battle: level %d cannot be loaded", level_);
        return;
    }
    if (!songPassesChecks(info.id)) {
        eng::logError("battle: the song of level %d has errors; it is not played", level_);
        if (CLogic* game = logic()) game->TouchHome();
        return;
    }
    showScreen(kScreenBattleHud);
    const double hudMs = lap();

    BattleSeam& battle = battleSeam();
    if (battle.setupField && !battle.setupField(info)) {
        // An empty battle would scroll blank rows until the player gives up; back to the map.
        eng::logError("battle: level %d has no music to play", level_);
        noteBattleSetupFailure();
        if (CLogic* game = logic()) game->TouchHome();
        return;
    }
    const double fieldMs = lap();
    eng::Node* scene = battle.createScene ? battle.createScene() : nullptr;
    const double sceneMs = lap();
    eng::log(eng::LogLevel::Debug, "battle: entry of level %d: sheets %.1f ms, HUD %.1f ms, field %.1f ms, scene %.1f ms",
             level_, sheetsMs, hudMs, fieldMs, sceneMs);
    eng::frametrace::note("battle entry: sheets", sheetsMs);
    eng::frametrace::note("battle entry: HUD", hudMs);
    eng::frametrace::note("battle entry: field", fieldMs);
    eng::frametrace::note("battle entry: scene", sceneMs);
    if (scene) {
        GameEngine* engine = CSingleton<GameEngine>::GetInstance();
        engine->PopScene();
        engine->RunScene(scene);
    } else {
        eng::logInfo("battle: no battle scene for level %d", level_);
    }

    if (AuthorSongs::isAuthorLevel(info.id)) return;   // the usage reports count the campaign only
    KPlayerBeginInfo begin;
    begin.levelId = info.id;
    CLogic* game = logic();
    begin.maxLevel = game ? game->GetMaxLevel() : 0;
    if (game) {
        const CLevelRecord* record = game->GetLevelRecord(info.id);
        begin.hasStarredRecord = record && record->bestStars > 0;
        begin.totalStar = game->GetPlayerMgr()->GetTotalStar();
    }
    eng::frametrace::Scope t("battle entry: begin report");
    if (const CGameBattleState::BeginReporter& reporter = beginReporter())
        reporter(begin);
    else if (KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance())
        warper->reportGameBegin(begin);
}
