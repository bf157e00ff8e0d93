// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/CBattleSettlement.h"

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Logic/BattleTypes.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CPlayerManger.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkWarper.h"
#include "engine/base/Log.h"

// Keeps the running totals of one battle and turns them into a record at its end. GiveBattle
// clears the totals and sets the tempo, AddOperate adds the points of each judged row, and Inning
// counts sections, from which the stars are worked out; the score plays no part in them. NotifyHUD
// sends a snapshot of these totals to the HUD. battleOver merges them with the stored bests,
// saves, presents the result screen and reports, so SetBattleTime has to come before it.
void ReportGameEnd(const CLevelRecord& record, long long battleMs, int action) {
    KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance();
    if (!warper) return;
    KPlayerEndInfo info;
    info.maxLevel = CLevelManager::GetInstance()->GetMaxLevel();
    info.level = record.level;
    info.score = record.score;
    info.bestScore = record.bestScore;
    info.stars = record.stars;
    info.bestStars = record.bestStars;
    info.lastKind = record.lastKind;
    info.positionCode = record.positionCode;
    info.battleTimeMs = battleMs;
    info.totalStar = record.totalStars;
    warper->reportGameEnd(info, action);
}

// Battle time, last record and the plugged-in profile, screens and reporter are kept as well.
// Nothing is pushed to the HUD here; GiveBattle does that through SetBpm.
void CBattleSettlement::restart() {
    // The base score survives: the long-row view may still read it between two battles.
    level_ = 0;
    innings_ = 0;
    bpm_ = 0;
    baseBeats_ = 0.0f;
    musicName_.clear();
    reserved_ = 0;
    score_ = 0;
    scorePlus_ = 0;
    lastPoints_ = 0;
    touchPos_ = eng::Vec2();
    lastKind_ = 0;
    lastCell_ = CBlockCell();
    positionCode_ = 0;
}

void CBattleSettlement::GiveBattle(int level, int bpm, float baseBeats) {
    restart();
    level_ = level;
    baseBeats_ = baseBeats;
    if (CMusicDeduce* song = CMusicManager::GetInstance()->LoadMusic(level)) musicName_ = song->GetMusicName();
    // Comes last because it divides by baseBeats_, which restart has zeroed, and pushes the level
    // and music name set above.
    SetBpm(bpm);
}

void CBattleSettlement::SetBpm(int bpm) {
    bpm_ = bpm;
    // Needs a non-zero baseBeats_. The fraction is dropped: bpm 100 with 0.5 beats gives 200 / 8 =
    // 25, and bpm 90 gives 22.5, stored as 22.
    baseScore_ = static_cast<int>(static_cast<float>(bpm) / baseBeats_ / 8);
    lastKind_ = 0;
    NotifyHUD();
}

int CBattleSettlement::GetBPMForUI() {
    // A null payload tells the HUD that play has started.
    if (screens_) screens_->deliverToScreen(kSettlementHUD, nullptr);
    return bpm_;
}

// A tempo change within the battle: score and innings carry on, while the base score is recomputed
// from the new beats, which must therefore be stored first.
void CBattleSettlement::Samsara(int bpm, float baseBeats) {
    baseBeats_ = baseBeats;
    SetBpm(bpm);
}

void CBattleSettlement::Inning() {
    ++innings_;
    NotifyHUD();
}

int CBattleSettlement::AddOperate(const CBlockCell& cell) {
    lastKind_ = cell.kind;
    lastCell_ = cell;
    // A failure scores nothing and returns before the HUD push; lastPoints_ keeps the value of the
    // previous row.
    if (cell.fail) {
        positionCode_ = cell.positionCode;
        return 0;
    }
    // Only long and big rows set this again below, so a single or double row adds to the score but
    // shows 0 here.
    lastPoints_ = 0;
    int points = 0;
    switch (cell.kind) {
    case ROW_SINGLE:
        points = NormalBlock();
        break;
    case ROW_LONG: {
        const bool complete = cell.a != 0;
        // With b = 3 a completed long row earns 4 points, an unfinished one 3.
        points = LongBlock(complete, cell.b);
        if (!complete) touchPos_ = eng::Vec2();
        lastPoints_ = points;
        break;
    }
    case ROW_BIG:
        points = CrazyBlock(cell.b);
        lastPoints_ = points;
        break;
    case ROW_DOUBLE:
        points = DoubleBlack(cell.b);
        break;
    case ROW_DOUBLE_LONG:
        points = DoubleKey(cell.a != 0, cell.b);
        break;
    default:
        break;
    }
    score_ += points;
    NotifyHUD();
    return points;
}

int CBattleSettlement::GetStars() const {
    CLevelInfo info = CLevelManager::GetInstance()->GetLevelInfo(level_);
    if (info.id <= 0) return 0;
    // Tested from the highest threshold down, so the best one reached decides.
    if (innings_ >= info.starThree) return 3;
    if (innings_ >= info.starTwo) return 2;
    if (innings_ >= info.starOne) return 1;
    return 0;
}

void CBattleSettlement::NotifyHUD() {
    if (!screens_) return;
    HUDCell cell;
    cell.score = score_;
    cell.bpm = bpm_;
    cell.level = level_;
    cell.musicName = musicName_;
    cell.stars = GetStars();
    cell.lastPoints = lastPoints_;
    cell.touchPos = touchPos_;
    cell.lastKind = lastKind_;
    // The cell lives on the stack, so the pointer is valid only during this call.
    screens_->deliverToScreen(kSettlementHUD, &cell);
}

void CBattleSettlement::battleOver() {
    CLevelRecord record;
    record.level = level_;
    record.lastKind = lastKind_;
    record.positionCode = positionCode_;
    const bool authorSong = AuthorSongs::isAuthorLevel(level_);
    if (authorSong) {
        // Its records are its own; the campaign's stored texts never hear of it.
    } else if (profile_) {
        if (const CLevelRecord* stored = profile_->GetLevelRecord(level_)) {
            record.bestScore = stored->bestScore;
            record.bestStars = stored->bestStars;
        }
    } else {
        eng::logError("battleOver without a profile: the result of level %d is not saved", level_);
    }
    if (score_ > record.bestScore) record.bestScore = score_;
    record.stars = GetStars();
    if (record.stars > record.bestStars) record.bestStars = record.stars;
    record.score = score_;
    record.musicName = musicName_;
    if (authorSong) {
        AuthorSongs::instance().book(level_, score_, record.stars, &record.bestScore, &record.bestStars);
        if (profile_) record.totalStars = profile_->GetTotalStar();
    } else if (profile_) {
        profile_->SetLevelRecord(&record);
        // Read before the unlock below makes a second save.
        record.saved = profile_->LastResultSaved();
        record.totalStars = profile_->GetTotalStar();
    }

    if (record.stars < 1) {
        eng::log(eng::LogLevel::Debug, "error:  UI, Failure...1");
        if (screens_) {
            // Presented first, since delivery reaches only a screen that is shown.
            screens_->presentScreen(kSettlementFailure);
            if (screens_->deliverToScreen(kSettlementFailure, &record)) eng::log(eng::LogLevel::Debug, "error:  UI, Failure...2");
        }
    } else {
        // Defeating runs even without a profile; only the unlock record needs one.
        if (CLevelManager::GetInstance()->Defeating(level_) && profile_) {
            CLevelRecord next;
            next.level = level_ + 1;
            profile_->SetLevelRecord(&next);
            // Stays true only if both the result and the unlock were saved.
            record.saved = record.saved && profile_->LastResultSaved();
        }
        eng::log(eng::LogLevel::Debug, "error:  UI, Success...1");
        if (screens_) {
            screens_->presentScreen(kSettlementSuccess);
            if (screens_->deliverToScreen(kSettlementSuccess, &record)) eng::log(eng::LogLevel::Debug, "error:  UI, Success...2");
        }
    }
    // Set after delivery, so a result screen calling GetLastRecord while it receives the payload
    // still gets the previous battle's record.
    lastRecord_ = record;

    eng::log(eng::LogLevel::Debug, "error:  UI, OK...1");
    if (authorSong)
        ;   // the usage reports count the campaign's levels only
    else if (reporter_)
        reporter_(record, battleMs_);
    else
        ReportGameEnd(record, battleMs_, 0);
    eng::log(eng::LogLevel::Debug, "error:  UI, OK...2");
}
