// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// level.csv: one row per level, keyed by "Id".

#include "Game/DB/CSV/CSVROW_DATA.h"

// Gives the level table typed rows: findLevel looks a key up in the "Id" column and returns the
// match as a CLevel_Row.
class CLevel_Row : public CSVROW_DATA {
public:
    NB_CSV_INT(Id)
    NB_CSV_TEXT(Name)
    NB_CSV_INT(Type)
    NB_CSV_INT(levelPlay)
    NB_CSV_INT(bgm)
    NB_CSV_INT(bpm)
    NB_CSV_FLOAT(bpmIncrease)
    NB_CSV_INT(PlusType)
    NB_CSV_INT(PlusTime)
    NB_CSV_INT(PlusID1)
    NB_CSV_INT(PlusID2)
    NB_CSV_INT(PlusID3)
    NB_CSV_INT(ScoreType)
    NB_CSV_INT(StarOne)
    NB_CSV_INT(StarTwo)
    NB_CSV_INT(StarThree)
    NB_CSV_INT(RewarLife)
    NB_CSV_INT(RewarGoalFirst)
    NB_CSV_INT(RewarGoal)
    NB_CSV_INT(RewarGoalRevise)
};

// CDataManager casts its DB_LEVEL table to this class, so createTable must build it for that id.
class CLevel_Data : public CSVFile {
public:
    CLevel_Row* findLevel(const std::string& key) { return CSVFindTypedRow<CLevel_Row>(this, "Id", key); }
};
