// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The score of the battle in progress, the tempo shown on the HUD and the innings (sections
// completed). After every change it pushes a HUDCell to the HUD; at the end it turns the
// battle into a CLevelRecord: stars, best score, unlocking of the next level, the result
// screen and the game-end report.
//
// One settlement lives with the game logic for the whole run and is restarted by GiveBattle.
// What it talks to besides the level manager and the music manager is plugged in by its
// owner: the player profile (setProfile), the screens (setScreens; without them nothing is
// shown) and the game-end report (setGameEndReporter; by default the usage report).
//
// Thread contract: main thread only.

#include <functional>
#include <string>

#include "Game/Logic/CBlockCell.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/HUDCell.h"
#include "engine/base/Geometry.h"

class CPlayerManger;

// Screen numbers the settlement addresses.
enum : int {
    kSettlementHUD = 1026,       // the battle HUD; payload HUDCell*, or null when play starts
    kSettlementFailure = 2049,   // payload CLevelRecord*
    kSettlementSuccess = 2050,   // payload CLevelRecord*
};

// The seam to the screen manager: show a screen, and hand a payload to a shown screen.
class ISettlementScreens {
public:
    virtual ~ISettlementScreens() = default;
    virtual void presentScreen(int screen) = 0;
    // False when the screen is not shown (nothing is delivered).
    virtual bool deliverToScreen(int screen, void* payload) = 0;
};

// Sends the usage report of a level's end: the record, the battle's length and what the player
// chose on the result screen (0 when the battle itself ended).
void ReportGameEnd(const CLevelRecord& record, long long battleMs, int action);

class CBattleSettlement {
public:
    CBattleSettlement() = default;

    void setProfile(CPlayerManger* profile) { profile_ = profile; }          // not owned
    void setScreens(ISettlementScreens* screens) { screens_ = screens; }     // not owned
    using GameEndReporter = std::function<void(const CLevelRecord& record, long long battleMs)>;
    void setGameEndReporter(GameEndReporter reporter) { reporter_ = std::move(reporter); }
    // Battle time reported with the game end (the logic's battle clock).
    void SetBattleTime(long long ms) { battleMs_ = ms; }

    void GiveBattle(int level, int bpm, float baseBeats);
    void SetBpm(int bpm);
    int GetBPMForUI();
    void Samsara(int bpm, float baseBeats);
    void Inning();
    int AddOperate(const CBlockCell& cell);
    void AddOperatePos(const eng::Vec2& pos) { touchPos_ = pos; }
    void NotifyHUD();
    void battleOver();
    void restart();

    int getBaseScore() const { return baseScore_; }
    int getScorePlus() const { return scorePlus_; }
    int GetLevel() const { return level_; }
    int GetInnings() const { return innings_; }
    int GetScore() const { return score_; }
    int GetLastPoints() const { return lastPoints_; }
    int GetLastKind() const { return lastKind_; }
    // The last operation booked, as the judgement sent it (its values and failure text).
    const CBlockCell& GetLastCell() const { return lastCell_; }
    int GetPositionCode() const { return positionCode_; }
    float GetBaseBeats() const { return baseBeats_; }
    const std::string& GetMusicName() const { return musicName_; }
    const eng::Vec2& GetTouchPos() const { return touchPos_; }
    // Stars the innings earn now on this level (0 for a level without a definition).
    int GetStars() const;
    // The record the last battleOver produced.
    const CLevelRecord& GetLastRecord() const { return lastRecord_; }

    // Scoring rules by kind.
    static int NormalBlock() { return 1; }
    static int LongBlock(bool complete, int b) { return complete ? b + 1 : b; }
    static int CrazyBlock(int b) { return b; }
    static int DoubleBlack(int) { return 4; }
    static int DoubleKey(bool, int) { return 2; }

private:
    int level_ = 0;
    int innings_ = 0;
    int bpm_ = 0;
    float baseBeats_ = 0.0f;
    std::string musicName_;
    [[maybe_unused]] int reserved_ = 0;
    int score_ = 0;
    int baseScore_ = 0;
    int scorePlus_ = 0;
    int lastPoints_ = 0;
    eng::Vec2 touchPos_;
    int lastKind_ = 0;
    CBlockCell lastCell_;
    int positionCode_ = 0;

    CPlayerManger* profile_ = nullptr;
    ISettlementScreens* screens_ = nullptr;
    GameEndReporter reporter_;
    long long battleMs_ = 0;
    CLevelRecord lastRecord_;
};
