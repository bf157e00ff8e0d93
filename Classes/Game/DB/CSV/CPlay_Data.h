// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// play.csv: loaded with the others; no game rule consults it yet.

#include "Game/DB/CSV/CSVROW_DATA.h"

class CPlay_Row : public CSVROW_DATA {
public:
    NB_CSV_INT(Id)
    NB_CSV_TEXT(Name)
    NB_CSV_INT(Kind)
    NB_CSV_INT(MoveType)
    NB_CSV_INT(Changes)
    NB_CSV_INT(Row)
    NB_CSV_INT(Col)
};

class CPlay_Data : public CSVFile {
public:
    CPlay_Row* findPlay(const std::string& key) { return CSVFindTypedRow<CPlay_Row>(this, "Id", key); }
};
