// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Owner of the six game tables and of the player's saved data.
//
// LoadData only registers a table's file; the table is opened and held in memory on its first
// use (GetData / GetDBRow) and re-opened, with a fresh copy into the writable directory,
// after UnloadData or RestartDataMgr. Rows handed out by GetDBRow are autoreleased and point
// at their table: retain them past the frame if needed, never past UnloadData.
//
// Thread contract: main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Base/CSingleton.h"
#include "Game/DB/CSV/CSVFile.h"
#include "Game/DB/CSV/CSVROW_DATA.h"

class CUserData;

enum eDataBase {
    DB_LEVEL = 1,
    DB_LANGUAGE = 2,
    DB_MUSIC = 3,
    DB_PLAY = 4,
    DB_PLUS = 5,
    DB_ANIMATION = 6,
};

class CDataManager : public CSingleton<CDataManager> {
public:
    CDataManager();
    ~CDataManager() override;

    int LoadData(int id, const char* file);   // 1 registered, 0 null or unresolvable
    std::string getReadFilePack(const char* file) const;   // full path of res/DB/<file> or ""
    int setDataFile(int id, const char* path);  // the first path registered for an id stays
    const char* getDataFile(int id) const;      // null when none registered

    CSVFile* GetData(int id);                   // null outside 1..6
    // The row of table `id` whose key column equals `key`; the result's class is the table's
    // row class (CLevel_Row for DB_LEVEL, CMusic_Row for DB_MUSIC, ...).
    CSVROW_DATA* GetDBRow(int id, const std::string& key);
    int UnloadData(int id);

    // The player data object, created on first call by the maker the profile installs: what
    // the store keeps for the player is the logic's, which sits above the tables. Null while
    // no maker is installed.
    CUserData* GetDynamicDataMgr();
    using UserDataMaker = std::function<std::shared_ptr<CUserData>()>;
    void setUserDataMaker(UserDataMaker maker) { userDataMaker_ = std::move(maker); }
    bool hasUserDataMaker() const { return static_cast<bool>(userDataMaker_); }
    void RestartDataMgr();

private:
    void initData();
    void clearData();
    static std::unique_ptr<CSVFile> createTable(int id);

    std::map<int, std::string> files_;
    UserDataMaker userDataMaker_;
    std::shared_ptr<CUserData> userData_;   // shared: freed through the maker's deleter, so the tables need not know the type
    std::unique_ptr<CSVFile> tables_[7];   // index = table number; 0 unused
};
