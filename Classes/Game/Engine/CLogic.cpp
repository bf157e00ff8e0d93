// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/CLogic.h"

#include <ctime>

#include "Base/Xstring.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameState.h"
#include "Game/Engine/GameStateController.h"
#include "Game/Engine/ScreenSeam.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/Platform/NativeUtils.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkWarper.h"
#include "engine/base/Log.h"
#include "engine/storage/Settings.h"

namespace {
const char* const kLastFeedbackKey = "lastFeedbackTime";
const char* const kFeedbackCounterKey = "feedbackCounter";

// The settlement's screens are the shell's screens.
class SeamScreens : public ISettlementScreens {
public:
    void presentScreen(int screen) override { showScreen(screen); }
    bool deliverToScreen(int screen, void* payload) override {
        const auto& notify = screenSeam().notify;
        return notify && notify(screen, payload);
    }
};

}  // namespace

CLogic::CLogic()
    : player_(std::make_unique<CPlayerManger>()),
      settlement_(std::make_unique<CBattleSettlement>()),
      screens_(std::make_unique<SeamScreens>()) {
    // The settlement borrows plain pointers to objects this class owns, and is wired up before the
    // battle field can reach it.
    settlement_->setProfile(player_.get());
    settlement_->setScreens(screens_.get());
    BattleField::getInstance()->setSettlement(settlement_.get());
}

CLogic::~CLogic() {
    BattleField* field = BattleField::getInstance();
    // Clears the field only if it still points here; a newer logic object may have registered its
    // own settlement.
    if (field->getSettlement() == settlement_.get()) field->setSettlement(nullptr);
}

void CLogic::TouchStartup() { GameStateController::shared()->changeState(new CGameStartupState()); }

void CLogic::TouchHome() { GameStateController::shared()->changeState(new CGameHomeState()); }

void CLogic::TouchLevel(int level) {
    // Stamped before the battle state is constructed, so that work counts towards the battle time.
    battleStart_ = GameClient::GetGameMillisecond();
    GameStateController::shared()->changeState(new CGameBattleState(level));
}

// The span survives the clock's 32-bit wrap: from 2147483647 to -2147483648 is 1 ms.
int CLogic::GetBattleTime() const {
    return GameClient::GetMillisecondSpan(battleStart_, GameClient::GetGameMillisecond());
}

CLevelRecord* CLogic::GetLevelRecord(int level) const { return player_->GetLevelRecord(level); }
int CLogic::GetMaxLevel() const { return CSingleton<CLevelManager>::GetInstance()->GetMaxLevel(); }
int CLogic::GetCurLevel() const { return CSingleton<CLevelManager>::GetInstance()->GetCurLevel(); }

void CLogic::UpdateLogic(float) {
    player_->update();
    // The settlement reports the battle's length when it closes, which happens inside a frame;
    // a reading per frame keeps it within one frame of the truth.
    settlement_->SetBattleTime(GetBattleTime());
}

bool CLogic::showFeedback(bool force) { return showFeedbackAt(force, static_cast<long>(std::time(nullptr))); }

bool CLogic::showFeedbackAt(bool force, long now) {
    // Called as a result screen is built: the bookkeeping goes to disk on the store's writer
    // thread, not in the middle of that frame.
    eng::Settings& settings = eng::Settings::instance();
    const long last = Xstring::StrToNum<long>(settings.getString(kLastFeedbackKey, "0"));
    const int counter = settings.getInt(kFeedbackCounterKey, 0);

    // A forced prompt skips both tests yet restarts them, so the next unforced one is at least
    // five days away.
    if (force) {
        settings.setString(kLastFeedbackKey, Xstring::NumtoStr<long>(now));
        settings.setInt(kFeedbackCounterKey, 0);
        settings.flushSoon();
        showPrompt(true);
        reportStart(3);
        return true;
    }
    if (now < last) {
        // The clock was set back: restart the quiet period from now rather than wait it out.
        settings.setString(kLastFeedbackKey, Xstring::NumtoStr<long>(now));
        settings.flushSoon();
        return false;
    }
    // Exactly 432000 seconds still counts as quiet, and calls made in that time do not raise the
    // counter.
    if (now - last <= kFeedbackQuietSeconds) return false;
    // Counters 0 to 8 give nine silent calls; the tenth finds 9 and prompts.
    if (counter <= kFeedbackMaxCount) {
        settings.setInt(kFeedbackCounterKey, counter + 1);
        settings.flushSoon();
        return false;
    }
    settings.setString(kLastFeedbackKey, Xstring::NumtoStr<long>(now));
    settings.setInt(kFeedbackCounterKey, 0);
    settings.flushSoon();
    showPrompt(false);
    return true;
}

void CLogic::showPrompt(bool force) {
    eng::logInfo("=================== call feedback ====================");
    NativeUtils::showFeedback(force);
}

void CLogic::reportStart(int source) const {
    KTrakkWarper* warper = KSingleton<KTrakkWarper>::Instance();
    if (!warper) return;
    warper->reportTime(player_->GetGameTimes() < 2, player_->isNextDay(), player_->GetInstallTime(), source);
}
