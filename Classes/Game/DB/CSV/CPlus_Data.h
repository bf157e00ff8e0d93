// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// plus.csv: a level's plus definition, keyed by "Id".

#include "Game/DB/CSV/CSVROW_DATA.h"

// Gives the plus table typed rows, with findPlus looking one up by its "Id" text.
class CPlus_Row : public CSVROW_DATA {
public:
    NB_CSV_INT(Id)
    NB_CSV_TEXT(Name)
    NB_CSV_INT(Kind)
    NB_CSV_FLOAT(kkk)
    NB_CSV_INT(RowMin)
    NB_CSV_INT(RowMax)
    NB_CSV_INT(InitTime)
    NB_CSV_INT(IncrTime)
    NB_CSV_INT(InitBlock)
    NB_CSV_INT(IncrBlock)
    NB_CSV_INT(TouchWhite)
    NB_CSV_INT(TochBlcak)
    NB_CSV_INT(MissBlcak)
    NB_CSV_INT(TouchPlus)
    NB_CSV_INT(TouchPlusEff)
    NB_CSV_INT(TouchPlusEvent)
    NB_CSV_INT(InitBright)
    NB_CSV_INT(InitEnergy)
    NB_CSV_INT(death)
};

class CPlus_Data : public CSVFile {
public:
    // CDataManager::GetDBRow returns this row as a CSVROW_DATA pointer, so its callers must cast
    // back to CPlus_Row to reach the columns.
    CPlus_Row* findPlus(const std::string& key) { return CSVFindTypedRow<CPlus_Row>(this, "Id", key); }
};
