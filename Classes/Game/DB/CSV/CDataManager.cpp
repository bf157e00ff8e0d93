// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/DB/CSV/CDataManager.h"

#include "Game/DB/CSV/CAnimation_Data.h"
#include "Game/DB/CSV/CLanguage_Data.h"
#include "Game/DB/CSV/CLevel_Data.h"
#include "Game/DB/CSV/CMusic_Data.h"
#include "Game/DB/CSV/CPlay_Data.h"
#include "Game/DB/CSV/CPlus_Data.h"
#include "engine/platform/FileUtil.h"

namespace {
// Maps table ids to files, table objects and typed row lookups. LoadData resolves a name to a full
// path and stores it in files_; GetDBRow asks GetData for the table, which createTable builds as
// the class matching the id, and then calls that class's own find method. Dropping a table leaves
// its path in files_, so the next lookup can open it again. This range check keeps every index
// into tables_ between 1 and 6.
bool validId(int id) { return id >= DB_LEVEL && id <= DB_ANIMATION; }
}  // namespace

CDataManager::CDataManager() { initData(); }

CDataManager::~CDataManager() { clearData(); }

int CDataManager::LoadData(int id, const char* file) {
    if (!file) return 0;
    std::string path = getReadFilePack(file);
    if (path.empty()) return 0;
    return setDataFile(id, path.c_str());
}

std::string CDataManager::getReadFilePack(const char* file) const {
    if (!file) return {};
    return eng::FileUtil::instance().fullPathForFilename(std::string("res/DB/") + file);
}

// Returns 1 also when the id already has a path and the new one is ignored.
int CDataManager::setDataFile(int id, const char* path) {
    if (!path) return 0;
    files_.emplace(id, path);   // keeps an earlier registration
    return 1;
}

// The pointer refers to the string held in files_, whose entries are neither replaced nor erased
// here.
const char* CDataManager::getDataFile(int id) const {
    auto it = files_.find(id);
    return it == files_.end() ? nullptr : it->second.c_str();
}

std::unique_ptr<CSVFile> CDataManager::createTable(int id) {
    switch (id) {
        case DB_LEVEL: return std::make_unique<CLevel_Data>();
        case DB_LANGUAGE: return std::make_unique<CLanguage_Data>();
        case DB_MUSIC: return std::make_unique<CMusic_Data>();
        case DB_PLAY: return std::make_unique<CPlay_Data>();
        case DB_PLUS: return std::make_unique<CPlus_Data>();
        case DB_ANIMATION: return std::make_unique<CAnimation_Data>();
        default: return nullptr;
    }
}

// The slot is filled even when no path is registered, and a filled slot is not opened again. A
// file must therefore be registered before the first lookup, or UnloadData called after it.
CSVFile* CDataManager::GetData(int id) {
    if (!validId(id)) return nullptr;
    std::unique_ptr<CSVFile>& table = tables_[id];
    if (!table) {
        table = createTable(id);
        // A table that fails to open stays, empty, and answers every lookup with null.
        if (const char* path = getDataFile(id)) table->Open(true, path, "", true);
    }
    return table.get();
}

// Each cast relies on createTable having built that class for the same id, so the two switches
// must change together.
CSVROW_DATA* CDataManager::GetDBRow(int id, const std::string& key) {
    CSVFile* table = GetData(id);
    if (!table) return nullptr;
    switch (id) {
        case DB_LEVEL: return static_cast<CLevel_Data*>(table)->findLevel(key);
        case DB_LANGUAGE: return static_cast<CLanguage_Data*>(table)->findLanguage(key);
        case DB_MUSIC: return static_cast<CMusic_Data*>(table)->findMusic(key);
        case DB_PLAY: return static_cast<CPlay_Data*>(table)->findPlay(key);
        case DB_PLUS: return static_cast<CPlus_Data*>(table)->findPlus(key);
        case DB_ANIMATION: return static_cast<CAnimation_Data*>(table)->findAnimation(key);
        default: return nullptr;
    }
}

int CDataManager::UnloadData(int id) {
    if (validId(id)) tables_[id].reset();
    return 1;
}

// The maker runs again on each call for as long as it returns null.
CUserData* CDataManager::GetDynamicDataMgr() {
    if (!userData_ && userDataMaker_) userData_ = userDataMaker_();
    return userData_.get();
}

// files_ and the maker survive a restart, so tables reopen from the same paths and the player data
// is made anew on the next request.
void CDataManager::RestartDataMgr() {
    clearData();
    initData();
}

void CDataManager::initData() {
    userData_.reset();
    for (auto& t : tables_) t.reset();
}

void CDataManager::clearData() {
    userData_.reset();
    for (auto& t : tables_) t.reset();
}
