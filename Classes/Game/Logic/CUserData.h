// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The player's saved values in the engine's settings store, one getter and setter per key.
// Every setter hands the store to its writer thread (flushSoon): the value is on disk a few
// milliseconds later, and the frame does not wait for the disk. SetLevelResult alone writes
// through.
//
// Owned by CDataManager (GetDynamicDataMgr). Thread contract: main thread only.

#include <string>

class CUserData {
public:
    CUserData() = default;
    ~CUserData() = default;
    CUserData(const CUserData&) = delete;
    CUserData& operator=(const CUserData&) = delete;

    void SetLevelRecord(const std::string& text);   // "CurRecord"
    std::string GetLevelRecord();
    void SetLevelStar(const std::string& text);     // "CurStar"
    // Both record texts in one flush: a level's best score and its stars (which unlock the
    // next level) are kept together or not at all. Written through before it returns (the
    // result card that follows says the result is kept), waiting at most kResultSaveBoundMs;
    // false when the write failed or did not end in that time. In a browser page the main
    // thread cannot wait for IndexedDB: there the write is handed to the writer and counted kept.
    bool SetLevelResult(const std::string& records, const std::string& stars);
    static constexpr int kResultSaveBoundMs = 2000;
    std::string GetLevelStar();
    void SetTotalStar(int n);                       // "TotalStar"
    int GetTotalStar();
    void SetStartTimes(int n);                      // "GameTimes"
    int GetStartTimes();
    void SetFirstStartTime(const std::string& date);   // "FirstTimes"
    std::string GetFirstStartTime();
    void SetInstallTime(int seconds);               // "InstallTime"
    int GetInstallTime();                           // the current time when none is stored
    void SetPhoneNum(const std::string& number);    // "PhoneNum"
    std::string GetPhoneNum();
    void SetCurHP(int hp);                          // "CurHP"
    int GetCurHP();
    void SetCurCoin(int coins);                     // "CurCoin"
    int GetCurCoin();                               // 5 when none is stored
};
