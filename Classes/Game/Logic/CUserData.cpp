// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/CUserData.h"

#include <chrono>
#include <ctime>

#include "engine/base/Log.h"
#include "engine/storage/Settings.h"

namespace {

eng::Settings& store() { return eng::Settings::instance(); }

// Progress is written as a battle ends, while its result screen is being built: the writer
// thread waits for the disk, not the frame.
void putText(const char* key, const std::string& v) {
    store().setString(key, v);
    store().flushSoon();
}

void putInt(const char* key, int v) {
    store().setInt(key, v);
    store().flushSoon();
}

}  // namespace

void CUserData::SetLevelRecord(const std::string& text) { putText("CurRecord", text); }
std::string CUserData::GetLevelRecord() { return store().getString("CurRecord", ""); }
void CUserData::SetLevelStar(const std::string& text) { putText("CurStar", text); }
bool CUserData::SetLevelResult(const std::string& records, const std::string& stars) {
    store().setString("CurRecord", records);
    store().setString("CurStar", stars);
    // The frame that waits here may be late; a result shown as kept and then lost to a kill is worse.
    switch (store().flushAndWait(std::chrono::milliseconds(kResultSaveBoundMs))) {
        case eng::Settings::SaveResult::Saved: return true;
        case eng::Settings::SaveResult::Failed: return false;
        case eng::Settings::SaveResult::TimedOut: break;
    }
    eng::logError("the result was not on disk after %d ms; it is kept in memory and written when the disk answers",
                  kResultSaveBoundMs);
    return false;
}
std::string CUserData::GetLevelStar() { return store().getString("CurStar", ""); }
void CUserData::SetTotalStar(int n) { putInt("TotalStar", n); }
int CUserData::GetTotalStar() { return store().getInt("TotalStar", 0); }
void CUserData::SetStartTimes(int n) { putInt("GameTimes", n); }
int CUserData::GetStartTimes() { return store().getInt("GameTimes", 0); }
void CUserData::SetFirstStartTime(const std::string& date) { putText("FirstTimes", date); }
std::string CUserData::GetFirstStartTime() { return store().getString("FirstTimes", ""); }
void CUserData::SetInstallTime(int seconds) { putInt("InstallTime", seconds); }
int CUserData::GetInstallTime() {
    return store().getInt("InstallTime", static_cast<int>(std::time(nullptr)));
}
void CUserData::SetPhoneNum(const std::string& number) { putText("PhoneNum", number); }
std::string CUserData::GetPhoneNum() { return store().getString("PhoneNum", ""); }
void CUserData::SetCurHP(int hp) { putInt("CurHP", hp); }
int CUserData::GetCurHP() { return store().getInt("CurHP", 0); }
void CUserData::SetCurCoin(int coins) { putInt("CurCoin", coins); }
int CUserData::GetCurCoin() { return store().getInt("CurCoin", 5); }
