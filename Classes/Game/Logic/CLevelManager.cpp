// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/CLevelManager.h"

#include <algorithm>
#include <string>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/DB/CSV/CLevel_Data.h"
#include "Game/DB/CSV/CPlus_Data.h"
#include "engine/base/Log.h"

// Builds a level's definition from one of two sources and tracks how far the campaign is open.
// Author levels are filled from AuthorSongs, other numbers from their level.csv row. LoadLeve
// checks a number against the highest open level before filling the record, and Defeating moves
// that limit on after a pass. The limit lives in memory only; CPlayerManger sets it again from the
// saved stars.
CLevelInfo CLevelManager::GetLevelInfo(int level) {
    CLevelInfo info;
    if (AuthorSongs::isAuthorLevel(level)) {
        const AuthorSongs::Song* song = AuthorSongs::instance().song(level);
        // Checked before the first field is set, so a song that is missing or has no music leaves
        // id at 0.
        if (!song || !song->music) return info;
        info.id = level;
        info.bgm = level;
        info.type = 1;
        info.name = song->source.name;
        // Calling front() on an empty container is undefined, so a song without sections gets bpm
        // 0.
        info.bpm = song->source.sections.empty() ? 0 : song->source.sections.front().bpm;
        AuthorSongs::starThresholds(*song, &info.starOne, &info.starTwo, &info.starThree);
        return info;
    }
    auto* row = static_cast<CLevel_Row*>(
        CSingleton<CDataManager>::GetInstance()->GetDBRow(DB_LEVEL, std::to_string(level)));
    if (!row) return info;
    info.id = row->getId();
    info.type = row->getType();
    info.name = row->getName();
    info.bgm = row->getbgm();
    info.bpm = row->getbpm();
    info.bpmIncrease = row->getbpmIncrease();
    info.plusType = row->getPlusType();
    info.plusTime = row->getPlusTime();
    info.plusId1 = row->getPlusID1();
    info.plusId2 = row->getPlusID2();
    info.plusId3 = row->getPlusID3();
    info.scoreType = row->getScoreType();
    info.starOne = row->getStarOne();
    info.starTwo = row->getStarTwo();
    info.starThree = row->getStarThree();
    info.rewardLife = row->getRewarLife();
    info.rewardGoalFirst = row->getRewarGoalFirst();
    info.rewardGoal = row->getRewarGoal();
    info.rewardGoalRevise = row->getRewarGoalRevise();
    return info;
}

// On refusal info stays as the caller passed it. True means only that the number passed the gate:
// when no definition is found, info comes back with id 0.
bool CLevelManager::LoadLeve(int level, CLevelInfo& info) {
    if (level > maxLevel_ && level != kFreeLevel && !AuthorSongs::isAuthorLevel(level)) {
        eng::logInfo("未开启关卡");
        return false;
    }
    // An author's song is outside the campaign: the map keeps pointing at the campaign's level.
    if (AuthorSongs::isAuthorLevel(level)) {
        AuthorSongs::instance().setLastPlayed(level);
    } else {
        curLevel_ = level;
    }
    info = GetLevelInfo(level);
    return true;
}

bool CLevelManager::Defeating(int level) {
    if (AuthorSongs::isAuthorLevel(level)) return false;   // outside the campaign: unlocks nothing
    if (level > maxLevel_ || level < 1) {
        eng::logInfo("ERROR");
        return false;
    }
    // Only the newest open level moves the limit: with maxLevel_ at 5, passing 5 opens 6, while
    // passing 3 changes nothing.
    if (level != maxLevel_) return false;   // an earlier level passed again
    SetMaxLevel(level + 1);
    return true;
}

// Caps from above only, and assigns rather than raises: a smaller number lowers the limit.
void CLevelManager::SetMaxLevel(int level) { maxLevel_ = std::min(level, kMaxLevel); }

void CLevelManager::buildPlusInfo(CPlus_Row* row, CPlusIfo& info) {
    if (!row) return;
    info.id = row->getId();
    info.name = row->getName();
    info.kind = row->getKind();
    info.kFactor = row->getkkk();
    info.rowMin = row->getRowMin();
    info.rowMax = row->getRowMax();
    info.initTime = row->getInitTime();
    info.incrTime = row->getIncrTime();
    info.initBlock = row->getInitBlock();
    info.incrBlock = row->getIncrBlock();
    info.touchWhite = row->getTouchWhite();
    info.touchBlack = row->getTochBlcak();
    info.missBlack = row->getMissBlcak();
    info.touchPlus = row->getTouchPlus();
    info.touchPlusEff = row->getTouchPlusEff();
    info.touchPlusEvent = row->getTouchPlusEvent();
    info.initBright = row->getInitBright();
    info.initEnergy = row->getInitEnergy();
    info.death = row->getdeath();
}
