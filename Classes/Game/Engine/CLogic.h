// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The game logic facade the screens call: start a level, go home, show the feedback prompt.
// It owns the player profile and the battle settlement for the run, and while it lives the
// battle field books into that settlement and the settlement shows its screens through the
// shell's screen seam.
//
// Thread contract: main thread only.

#include <memory>

class CBattleSettlement;
class ISettlementScreens;
class CPlayerManger;
struct CLevelRecord;

class CLogic {
public:
    CLogic();
    ~CLogic();
    CLogic(const CLogic&) = delete;
    CLogic& operator=(const CLogic&) = delete;

    void TouchStartup();
    void TouchHome();
    void TouchLevel(int level);
    int GetBattleTime() const;   // milliseconds since the last TouchLevel

    CPlayerManger* GetPlayerMgr() const { return player_.get(); }
    CBattleSettlement* GetBattleSettlement() const { return settlement_.get(); }
    CLevelRecord* GetLevelRecord(int level) const;
    int GetMaxLevel() const;
    int GetCurLevel() const;

    void UpdateLogic(float dt);
    void Run() {}
    void StartLogic() {}

    // The feedback prompt: forced from the level select's button, otherwise shown on every
    // tenth call once five days have passed since the last prompt. Returns whether it showed.
    bool showFeedback(bool force);
    // The same rule at a given time (seconds since the epoch).
    bool showFeedbackAt(bool force, long now);

    static constexpr long kFeedbackQuietSeconds = 432000;   // five days
    static constexpr int kFeedbackMaxCount = 8;             // counted calls 0..8; the next prompts

    // Reports a start-time row (start count < 2, next-day flag, install time, `source`).
    void reportStart(int source) const;

private:
    void showPrompt(bool force);

    std::unique_ptr<CPlayerManger> player_;
    std::unique_ptr<CBattleSettlement> settlement_;
    std::unique_ptr<ISettlementScreens> screens_;   // the settlement's view of the shell's screens
    long battleStart_ = 0;
};
