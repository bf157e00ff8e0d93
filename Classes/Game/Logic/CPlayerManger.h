// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the game remembers about the player between runs: best score and best stars per
// level, total stars, start count, first-start date, install time, and the HP and coin
// counters. Values live in the settings store through CUserData and are written through
// at once.
//
// Saved record texts ("CurRecord" best scores, "CurStar" best stars) hold one value per
// record in ascending level order, each followed by '*'. Reading maps the k-th value to level
// k for k <= 20 and every later value to level 999, which keeps the highest of them.
//
// Thread contract: main thread only.

#include <map>
#include <memory>
#include <string>

#include "Game/Logic/CLevelRecord.h"

class CUserData;

class CPlayerManger {
public:
    CPlayerManger();   // records for levels 1..20, then everything is read from the store
    ~CPlayerManger();
    CPlayerManger(const CPlayerManger&) = delete;
    CPlayerManger& operator=(const CPlayerManger&) = delete;

    CLevelRecord* GetLevelRecord(int level);   // null when the level has no record
    // Raises the stored best score and best stars to `record`'s score and stars (adding the
    // level if it has no record); saves both record texts, in one flush, only when something
    // changed.
    void SetLevelRecord(const CLevelRecord* record);
    // Whether the last SetLevelRecord that had something to save got it onto the disk.
    bool LastResultSaved() const { return lastResultSaved_; }
    // Results of this process that could not be saved (a full or read-only home).
    static int UnsavedResults();
    int GetTotalStar() const;                  // sum of best stars now

    int GetGameTimes() const { return gameTimes_; }
    void SetGameTimes();                       // one more start, saved
    const std::string& GetPhoneNum() const { return phoneNum_; }
    void SetPhoneNum(const std::string& number);
    const std::string& GetFirstTime() const { return firstTime_; }
    void SetFirstTime(const std::string& date);
    int GetInstallTime() const { return installTime_; }
    void SetInstallTime(int seconds);
    bool isNextDay() const { return nextDay_; }
    void SetIsNextDay() { nextDay_ = true; }

    int GetHP() const { return hp_; }
    int GetHPTime() const { return hpTime_; }
    int GetCoin() const { return coin_; }

    void update() {}   // per-frame hook

private:
    void init();
    void ReadRecord();
    void ReadLevelStar();
    void ReduceHP();
    void ReadCurCoin();
    void ReadTotalStar();
    void ReadGameTimes();
    void ReadPhoneNum();
    void ReadFirstTime();
    void ReadInstallTime();
    void addLevelRecord(int level, int score);
    void addLevelStar(int level, int stars);
    std::string RecordText() const;      // "CurRecord" of the records now
    std::string LevelStarText() const;   // "CurStar" of the records now
    CUserData* userData();

    std::map<int, std::unique_ptr<CLevelRecord>> records_;
    bool lastResultSaved_ = true;
    int hp_ = 0;
    int coin_ = 0;
    int hpTime_ = 0;        // seconds since the epoch
    int totalStar_ = 0;     // running total while reading; "TotalStar" afterwards
    int gameTimes_ = 0;
    std::string phoneNum_;
    std::string firstTime_;
    int installTime_ = 0;
    bool nextDay_ = false;  // in memory only
};
