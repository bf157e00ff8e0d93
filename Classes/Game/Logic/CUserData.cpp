/*
 * Maps each saved player value to a fixed key in the engine's settings store. It keeps no copy, so
 * a getter asks the store each time and supplies a default for a missing key. Setters change the
 * store first and then request a flush; the key texts are the saved format, and renaming one would
 * lose the player's old value.
 */
#include "Game/Logic/CUserData.h"

#include <ctime>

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
void CUserData::SetLevelResult(const std::string& records, const std::string& stars) {
    // Both texts are set before the one flush request. Two putText calls would request a flush in
    // between, when the new scores stand beside the old stars.
    store().setString("CurRecord", records);
    store().setString("CurStar", stars);
    store().flushSoon();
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
    // The default is the time of this call and is not stored, so the answer keeps moving until
    // SetInstallTime has run.
    return store().getInt("InstallTime", static_cast<int>(std::time(nullptr)));
}
void CUserData::SetPhoneNum(const std::string& number) { putText("PhoneNum", number); }
std::string CUserData::GetPhoneNum() { return store().getString("PhoneNum", ""); }
void CUserData::SetCurHP(int hp) { putInt("CurHP", hp); }
// A missing key gives 0, which CPlayerManger::ReduceHP leaves at 0.
int CUserData::GetCurHP() { return store().getInt("CurHP", 0); }
void CUserData::SetCurCoin(int coins) { putInt("CurCoin", coins); }
int CUserData::GetCurCoin() { return store().getInt("CurCoin", 5); }
